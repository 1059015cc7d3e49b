// The shape of a language's texts: nested groups of keys, each ending in a text.
export interface Dictionary {
  [key: string]: string | Dictionary;
}
