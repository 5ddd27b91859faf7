// Limits shared by every document page raster. Pages are rendered well above
// screen resolution so that ink written over them and zooming stay sharp,
// but one edge never passes 6000 pixels: a poster-sized page would otherwise
// need a raster the platform cannot allocate or encode.

/** Highest rendering scale of a document page. */
export const DOCUMENT_IMPORT_SCALE = 4;
/** Longest edge, in pixels, a page raster may have. */
export const MAX_RASTER_EDGE = 6000;
