// The page's fixed elements, looked up once by id.
export interface Elements {
  appShell: HTMLElement;
  saveState: HTMLElement;
  boardName: HTMLInputElement;
  focusBtn: HTMLButtonElement;
  focusLabel: HTMLElement;
  penTool: HTMLButtonElement;
  penLabel: HTMLElement;
  eraserTool: HTMLButtonElement;
  selectTool: HTMLButtonElement;
  inkColorBtn: HTMLButtonElement;
  brushSizeBtn: HTMLButtonElement;
  canvasBtn: HTMLButtonElement;
  exitFocusBtn: HTMLButtonElement;
  importBtn: HTMLButtonElement;
  exportBtn: HTMLButtonElement;
  importInput: HTMLInputElement;
  importStatus: HTMLElement;
  importCancelBtn: HTMLButtonElement;
  documentRenderHost: HTMLElement;
  boardArea: HTMLElement;
  canvasScroll: HTMLElement;
  paperShadow: HTMLElement;
  paper: HTMLElement;
  documentLayer: HTMLElement;
  strokeLayer: SVGSVGElement;
  committedStrokeLayer: SVGGElement;
  committedShapeLayer: SVGGElement;
  liveLayer: SVGSVGElement;
  shapeTool: HTMLButtonElement;
  shapePopover: HTMLElement;
  shapeGrid: HTMLElement;
  liveStrokePath: SVGPathElement;
  liveShapePath: SVGPathElement;
  liveCanvas: HTMLCanvasElement;
  emptyHint: HTMLElement;
  zoomOutBtn: HTMLButtonElement;
  zoomResetBtn: HTMLButtonElement;
  zoomInBtn: HTMLButtonElement;
  zoomLabel: HTMLElement;
  toast: HTMLElement;
  inputMonitor: HTMLElement;
  inputDeviceLabel: HTMLElement;
  inputPressureLabel: HTMLElement;
  pressureToggle: HTMLInputElement;
  penBrushPopover: HTMLElement;
  inkColorPopover: HTMLElement;
  inkSwatches: HTMLElement;
  brushSizePopover: HTMLElement;
  sizeSlider: HTMLInputElement;
  sizeOutput: HTMLElement;
  sizeDownBtn: HTMLButtonElement;
  sizeUpBtn: HTMLButtonElement;
  paperPopover: HTMLElement;
  eraserMenu: HTMLElement;
  clearPageBtn: HTMLButtonElement;
  paperSwatches: HTMLElement;
  paperStyles: HTMLElement;
  recordDockBtn: HTMLButtonElement;
  recordDock: HTMLElement;
  recordBtn: HTMLButtonElement;
  recordBtnLabel: HTMLElement;
  recordTime: HTMLTimeElement;
  recordLevel: HTMLElement;
  recordLevelFill: HTMLElement;
  recordLevelValue: HTMLOutputElement;
  cameraBtn: HTMLButtonElement;
  cameraShapes: HTMLElement;
  mediaDeviceBtn: HTMLButtonElement;
  mediaDevicePopover: HTMLElement;
  cameraDeviceSelect: HTMLSelectElement;
  microphoneDeviceSelect: HTMLSelectElement;
  cancelMediaDeviceBtn: HTMLButtonElement;
  confirmMediaDeviceBtn: HTMLButtonElement;
  cameraOverlay: HTMLElement;
  cameraPreview: HTMLVideoElement;
  cameraDrag: HTMLElement;
  cameraCloseBtn: HTMLButtonElement;
  cameraResize: HTMLElement;
  recordingStatus: HTMLElement;
}

export function lookUpElements(root: Document): Elements {
  const cache: Record<string, Element> = {};
  return new Proxy(cache, {
    get(_target, id: string) {
      if (!(id in cache)) {
        const element = root.getElementById(id);
        if (!element) throw new Error(`The page has no element #${id}`);
        cache[id] = element;
      }
      return cache[id];
    },
  }) as unknown as Elements;
}
