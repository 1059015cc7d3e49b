// Writes small animated GIFs for page tests: each frame one solid colour of a four-colour table.

const PALETTE = [0xff, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00];
const CLEAR = 4;
const END = 5;
const CODE_BITS = 3;

function u16(value: number): number[] {
  return [value & 0xff, value >> 8];
}

/** LZW image data that never grows past 3-bit codes: a clear code before every two pixels. */
function lzwSolid(pixels: number, colour: number): number[] {
  const codes: number[] = [];
  for (let i = 0; i < pixels; i++) {
    if (i % 2 === 0) codes.push(CLEAR);
    codes.push(colour);
  }
  codes.push(END);
  const bytes: number[] = [];
  let buffer = 0;
  let bits = 0;
  for (const code of codes) {
    buffer |= code << bits;
    bits += CODE_BITS;
    while (bits >= 8) {
      bytes.push(buffer & 0xff);
      buffer >>= 8;
      bits -= 8;
    }
  }
  if (bits > 0) bytes.push(buffer & 0xff);
  const blocks: number[] = [2];
  for (let i = 0; i < bytes.length; i += 255) {
    const chunk = bytes.slice(i, i + 255);
    blocks.push(chunk.length, ...chunk);
  }
  blocks.push(0);
  return blocks;
}

export function animatedGif(width: number, height: number, colours: number[], delayCs = 10): Uint8Array {
  const out: number[] = [
    ...Array.from('GIF89a', (c) => c.charCodeAt(0)),
    ...u16(width), ...u16(height), 0xf1, 0, 0,
    ...PALETTE,
    0x21, 0xff, 0x0b, ...Array.from('NETSCAPE2.0', (c) => c.charCodeAt(0)), 3, 1, 0, 0, 0,
  ];
  for (const colour of colours) {
    out.push(0x21, 0xf9, 4, 0x04, ...u16(delayCs), 0, 0);
    out.push(0x2c, 0, 0, 0, 0, ...u16(width), ...u16(height), 0);
    out.push(...lzwSolid(width * height, colour));
  }
  out.push(0x3b);
  return new Uint8Array(out);
}

export function gifDataUrl(width: number, height: number, colours = [0, 1]): string {
  return `data:image/gif;base64,${Buffer.from(animatedGif(width, height, colours)).toString('base64')}`;
}
