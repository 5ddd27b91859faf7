// The board's records. Records are plain JSON-like objects: they are
// stored whole, copied into undo snapshots and overlay frames, and every field
// we do not know travels along untouched (hence the index signatures).


/** One pointer event as the core took it. */
export interface RawSample {
  x: number;
  y: number;
  pressure?: number;
  tiltX?: number;
  tiltY?: number;
  pointerType?: string;
  time?: number;
  phase?: string;
  [field: string]: unknown;
}

/** An entry of a stroke's `points`. */
export interface StrokeSample {
  x: number;
  y: number;
  time: number;
  pressure: number;
  tiltX: number;
  tiltY: number;
  pointerType: string;
  velocity: number;
  nibScale?: number;
  synthetic?: string;
  [field: string]: unknown;
}

/** The fields of a stroke the ink engine reads; everything else travels along. */
export interface InkStroke {
  points?: StrokeSample[];
  rawPoints?: RawSample[];
  size?: unknown;
  style?: unknown;
  brush?: unknown;
  brushVersion?: unknown;
  stabilizer?: unknown;
  renderEngine?: unknown;
  engineVersion?: unknown;
  stabilizationVersion?: unknown;
  inkMode?: unknown;
  pressureEnabled?: unknown;
  [field: string]: unknown;
}

export const DEFAULT_PAGE_HEIGHT = 1600;
export const DEFAULT_DOCUMENT_NAME = '未命名手稿';
export const MIN_PAGE_WIDTH = 260;


/** A committed stroke. Older records may lack the brush and version fields. */
export interface StrokeRecord extends InkStroke {
  id: string;
  style: string;
  color: string;
  size: number;
  points: StrokeSample[];
  rawPoints: RawSample[];
  stabilizer?: boolean;
  inkMode?: string;
  rawPointVersion?: number;
  engineVersion?: number;
  stabilizationVersion?: number;
  inkPipelineVersion?: number;
  pressureEnabled?: boolean;
  brushVersion?: number;
  brush?: string;
  renderEngine?: string;
  renderVersion?: number;
  completed?: boolean;
}

export interface ShapeRecord {
  id: string;
  type: string;
  x: number;
  y: number;
  width: number;
  height: number;
  rotation: number;
  color: string;
  size: number;
  vertices?: [number, number][];
  startX?: number;
  startY?: number;
  endX?: number;
  endY?: number;
  [field: string]: unknown;
}

/** An imported image or one page of an imported document; pixels live in the asset store. */
export interface ImportItem {
  assetId: string;
  name: string;
  type: string;
  /** Older items have no group fields; see `getImportGroupKey`. */
  groupId?: string;
  groupIndex?: number;
  sourcePixelWidth: number;
  sourcePixelHeight: number;
  x: number;
  y: number;
  width: number;
  height: number;
  [field: string]: unknown;
}

export interface PageRecord {
  id: string;
  paper: string;
  background: string;
  height: number;
  autoBlankPageAdded: boolean;
  strokes: StrokeRecord[];
  shapes: ShapeRecord[];
  imports: ImportItem[];
  [field: string]: unknown;
}

export interface BoardMediaDevices {
  cameraId: string;
  microphoneId: string;
  [field: string]: unknown;
}

export interface BoardState {
  documentId: string;
  name: string;
  createdAt: number;
  updatedAt: number;
  activePage: number;
  /** Null until the document is first laid out, then fixed. */
  coordinateWidth: number | null;
  mediaDevices: BoardMediaDevices;
  /** Never empty. */
  pages: PageRecord[];
  [field: string]: unknown;
}

export function uid(): string {
  const source = typeof crypto === 'undefined' ? undefined : crypto;
  if (source && typeof source.randomUUID === 'function') return source.randomUUID();
  return `${Date.now()}-${Math.random().toString(16).slice(2)}`;
}

export function createBlankPage(): PageRecord {
  return {
    id: uid(),
    paper: 'dots',
    background: 'white',
    height: DEFAULT_PAGE_HEIGHT,
    autoBlankPageAdded: false,
    strokes: [],
    shapes: [],
    imports: [],
  };
}

export function createBlankState(name?: string): BoardState {
  const now = Date.now();
  return {
    documentId: uid(),
    name: name || DEFAULT_DOCUMENT_NAME,
    createdAt: now,
    updatedAt: now,
    activePage: 0,
    coordinateWidth: null,
    mediaDevices: { cameraId: '', microphoneId: '' },
    pages: [createBlankPage()],
  };
}
