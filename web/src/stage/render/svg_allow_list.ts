// What a drawing may hold: elements of the SVG namespace that draw, group, paint or animate, and
// the attributes they need. Anything else (elements of another namespace, which the browser may
// treat as HTML and load from, and attributes nobody draws with) is dropped before the finer
// checks run, so a loading element or attribute unknown to those checks never reaches the page.

export const SVG_NAMESPACE = 'http://www.w3.org/2000/svg';
const XLINK_NAMESPACE = 'http://www.w3.org/1999/xlink';
const XML_NAMESPACE = 'http://www.w3.org/XML/1998/namespace';
const XMLNS_NAMESPACE = 'http://www.w3.org/2000/xmlns/';

const words = (text: string): Set<string> => new Set(text.trim().split(/\s+/).map((word) => word.toLowerCase()));

const ELEMENTS = words(`
  svg g defs symbol use switch title desc metadata view style
  path rect circle ellipse line polyline polygon image
  text tspan textpath
  lineargradient radialgradient stop pattern clippath mask marker
  filter feblend fecolormatrix fecomponenttransfer fecomposite feconvolvematrix fediffuselighting
  fedisplacementmap fedistantlight fedropshadow feflood fefunca fefuncb fefuncg fefuncr
  fegaussianblur femerge femergenode femorphology feoffset fepointlight fespecularlighting
  fespotlight fetile feturbulence
  animate animatemotion animatetransform animatecolor set mpath discard
`);

const ATTRIBUTES = words(`
  id class style lang tabindex role version baseprofile
  viewbox preserveaspectratio transform transform-origin x y width height
  d pathlength points cx cy r rx ry fx fy fr x1 y1 x2 y2
  fill fill-opacity fill-rule stroke stroke-width stroke-opacity stroke-linecap stroke-linejoin
  stroke-miterlimit stroke-dasharray stroke-dashoffset opacity color display visibility overflow
  clip-path clip-rule clippathunits mask maskunits maskcontentunits filter filterunits primitiveunits
  paint-order vector-effect shape-rendering text-rendering image-rendering color-interpolation
  color-interpolation-filters mix-blend-mode isolation pointer-events cursor
  offset stop-color stop-opacity gradientunits gradienttransform spreadmethod
  patternunits patterncontentunits patterntransform
  marker-start marker-mid marker-end markerwidth markerheight markerunits refx refy orient
  font-family font-size font-weight font-style font-variant font-stretch text-anchor
  dominant-baseline alignment-baseline baseline-shift letter-spacing word-spacing text-decoration
  writing-mode direction unicode-bidi textlength lengthadjust startoffset method spacing side dx dy rotate
  in in2 result stddeviation operator k1 k2 k3 k4 values type tablevalues slope intercept amplitude
  exponent mode scale xchannelselector ychannelselector flood-color flood-opacity lighting-color
  surfacescale diffuseconstant specularconstant specularexponent kernelmatrix kernelunitlength order
  divisor bias targetx targety edgemode preservealpha radius basefrequency numoctaves seed
  stitchtiles azimuth elevation pointsatx pointsaty pointsatz limitingconeangle z
  attributename attributetype from to by keytimes keysplines keypoints calcmode dur begin end
  repeatcount repeatdur additive accumulate restart min max path
  requiredfeatures requiredextensions systemlanguage href
`);

/** Whether an element of this namespace and local name may stay in a drawing. */
export function isAllowedElement(element: Element): boolean {
  return element.namespaceURI === SVG_NAMESPACE && ELEMENTS.has(element.localName.toLowerCase());
}

/** Whether an attribute may stay before the value checks look at it. */
export function isAllowedAttribute(attribute: Attr): boolean {
  const name = attribute.localName.toLowerCase();
  switch (attribute.namespaceURI) {
    case null:
      return ATTRIBUTES.has(name) || name.startsWith('data-') || name.startsWith('aria-');
    case XLINK_NAMESPACE:
      return name === 'href';
    case XML_NAMESPACE:
      return name === 'space' || name === 'lang';
    case XMLNS_NAMESPACE:
      return true;
    default:
      return false;
  }
}
