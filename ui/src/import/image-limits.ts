// The largest picture the board takes in, as a file of its own or inside a
// document: decoding takes four bytes a pixel, and a browser reliably makes
// a bitmap only up to a certain edge.

/** Largest picture taken in, pixels. */
export const MAX_IMAGE_PIXELS = 50_000_000;
/** Longest edge a browser reliably decodes into a bitmap. */
export const MAX_IMAGE_EDGE = 16_384;
