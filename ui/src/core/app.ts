// QuillexApp: the one application object. It owns the board state and the
// display layers, holds the active tool with its brush, colour and size,
// takes every pointer event of the writing surface and decides when each
// layer is redrawn. Subsystems keep their operations in their own modules;
// the methods here are the names the rest of the page (and tests) call.
import {
  DEFAULT_INK_MODE,
  PERFECT_FREEHAND_RENDER_ENGINE,
  type InkGesture,
  type InkModeName,
  type RawSample,
  type StrokeRecord,
} from '../ink/engine';
import { createStrokePath, applyStrokePath } from '../ink/render';
import { renderBrushPreviews } from '../ink/brush-fill';
import { createBlankState, type BoardState, type PageRecord } from '../model/records';
import { lookUpElements, type Elements } from './elements';
import * as pointer from './pointer';
import * as viewport from '../board/viewport';
import * as paperView from '../board/paper-view';
import * as toolbar from '../shell/toolbar';
import { keyDown } from '../shell/keyboard';
import { History, NOTHING_TO_REDO, NOTHING_TO_UNDO } from '../store/history';
import { BoardStore, STORAGE_KEY } from '../store/board-store';
import { bindDocumentsDialog } from '../store/documents-dialog';
import { showToast } from '../shell/toast';
import { bindUpdatesControl } from '../shell/updates-control';
import { installCloseConfirmation } from '../host/close-confirmation';
import { registerServiceWorker } from '../host/updates';
import {
  DEFAULT_TOOL_SIZES,
  loadHardwareEncoderPreference,
  loadOutputPaths,
  loadPenBrush,
  loadPreferences,
  loadRecordingQuality,
  savePreferences,
} from '../shell/preferences';

export type ToolName = 'pen' | 'eraser' | 'select' | 'shape';
export type PenBrush = 'round' | 'fountain' | 'marker';

export const DEFAULT_ROUND_RENDER_ENGINE = PERFECT_FREEHAND_RENDER_ENGINE;
export const DEFAULT_INK_COLOR = '#1d1d1f';

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export class QuillexApp {
  readonly els: Elements;
  readonly liveContext: CanvasRenderingContext2D;
  readonly overlayMode: boolean;
  readonly store = new BoardStore();
  state: BoardState;
  /** Whether the board shown at start came from the fallback copy. */
  private startedFromFallback = false;
  private saveTimer = 0;
  private savesInFlight = 0;

  // Tools.
  tool: ToolName = 'pen';
  penBrush: PenBrush;
  color = DEFAULT_INK_COLOR;
  toolSizes: Record<string, number>;
  size: number;
  inkMode: InkModeName = DEFAULT_INK_MODE;
  roundRenderEngine = DEFAULT_ROUND_RENDER_ENGINE;

  // The gesture in progress.
  inkGesture: InkGesture | null = null;
  currentStroke: StrokeRecord | null = null;
  pointerId: number | null = null;
  lastCanvasSample: RawSample | null = null;
  erasedDuringGesture = false;
  pendingEraserPoints: RawSample[] = [];
  eraserFrame = 0;
  raf = 0;
  committedStrokePaths = new Map<string, SVGPathElement>();
  lastMonitorUpdate = 0;
  recordingSceneDirty = true;

  // Closing the desktop window: a confirmation is on screen; the user said yes.
  closePromptOpen = false;
  closeApproved = false;

  // Undo history; whether the running gesture's pointer-down pushed a snapshot.
  readonly history = new History();
  historyPushedAtDown = false;

  // Layout (recomputed by applyPageHeight; nothing here is stored).
  canvasAspect = 16 / 9;
  logicalWidth = 0;
  logicalHeight = 0;
  frameHeight = 0;
  displayScale = 0;
  zoom = 1;
  liveCanvasViewport: Rect = { x: 0, y: 0, width: 1, height: 1 };
  liveDensity = 1;
  timers = { viewport: 0, zoom: 0, fullscreen: 0, toast: 0 };
  anchors: { viewport: number | null; focus: number | null } = { viewport: null, focus: null };

  // Preferences that other parts of the page own but that are saved together.
  outputPaths: { recording: string; export: string };
  recordingQuality: 'standard' | 'hd';
  hardwareEncoderPreference: string;

  // The stroke records the committed layer currently shows, in order, so a
  // commit can append one path instead of rebuilding thousands.
  renderedStrokes: StrokeRecord[] = [];
  renderedPage: PageRecord | null = null;
  private pathsByStroke = new WeakMap<object, SVGPathElement>();

  constructor(root: Document = document) {
    const query = new URLSearchParams(root.defaultView?.location.search ?? '');
    this.overlayMode = query.get('mode') === 'overlay';
    this.els = lookUpElements(root);
    const context = this.els.liveCanvas.getContext('2d', { alpha: true, desynchronized: true });
    if (!context) throw new Error('The writing surface needs a 2D canvas');
    this.liveContext = context;
    this.state = this.overlayMode ? createBlankState() : this.load();

    this.toolSizes = loadPreferences();
    this.penBrush = loadPenBrush();
    this.size = this.sizeFor('pen');
    this.outputPaths = loadOutputPaths();
    this.recordingQuality = loadRecordingQuality();
    this.hardwareEncoderPreference = loadHardwareEncoderPreference();
  }

  /** Binds the controls and lays the page out; called once after construction. */
  start(): void {
    renderBrushPreviews();
    toolbar.bindUI(this);
    pointer.bindPointer(this);
    bindDocumentsDialog(this);
    bindUpdatesControl(this);
    installCloseConfirmation(this);
    registerServiceWorker();
    this.bindSaveOnHide();
    new ResizeObserver(() => this.resizeCanvas()).observe(this.els.paper);
    this.els.boardName.value = this.state.name;
    paperView.applyPage(this, false);
    this.resizeCanvas();
    this.updateUI();
    if (!this.overlayMode) void this.hydrateStateFromDb();
  }

  // ---- the local board store ---------------------------------------------------

  /** The board to show before the database is open: the fallback copy or a blank board. */
  load(): BoardState {
    try {
      this.startedFromFallback = localStorage.getItem(STORAGE_KEY) !== null;
    } catch {
      this.startedFromFallback = false;
    }
    return this.store.load();
  }

  /** The start-up read: the database's "current" board replaces the first one. */
  async hydrateStateFromDb(): Promise<void> {
    const stored = await this.store.hydrate(this.state, this.logicalWidth || null);
    // A read that failed says nothing about "current": writing the board in
    // memory now could replace the user's last board with a blank one.
    if (!stored && this.store.hydrateFailed) return;
    // A fallback copy written while the page was unloading is newer than the
    // database's board; it wins, and the save below puts it in the database.
    const fallbackIsNewer = this.startedFromFallback && stored && Number(this.state.updatedAt) > Number(stored.updatedAt);
    if (stored && !fallbackIsNewer) this.applyBoardState(stored);
    await this.saveNow();
  }

  /** Makes a board the one in memory and shows it from its top. */
  applyBoardState(board: BoardState): void {
    this.state = board;
    this.currentStroke = null;
    this.inkGesture = null;
    this.pointerId = null;
    this.history.clear();
    this.els.boardName.value = board.name;
    paperView.applyPage(this, false);
    this.els.canvasScroll.scrollTop = 0;
    this.resizeCanvas();
    this.updateUI();
  }

  /** Saves 380 ms after the last change; a burst of changes is one write. */
  scheduleSave(): void {
    if (this.overlayMode) return;
    this.showSaveState('正在保存…');
    clearTimeout(this.saveTimer);
    this.saveTimer = window.setTimeout(() => void this.saveNow(), 380);
  }

  async saveNow(): Promise<void> {
    if (this.overlayMode) return;
    clearTimeout(this.saveTimer);
    this.saveTimer = 0;
    this.savesInFlight++;
    try {
      const result = await this.store.save(() => this.state);
      if (result === 'failed') {
        this.showSaveState('本机存储不可用');
        this.showToast('无法写入本机存储，请检查浏览器隐私设置');
      } else {
        this.showSaveState('已保存到本机');
      }
    } finally {
      this.savesInFlight--;
    }
  }

  private showSaveState(text: string): void {
    const indicator = document.getElementById('saveState');
    if (indicator) indicator.textContent = text;
  }

  /** Hiding or leaving the page saves at once; a save that may not finish in time is also kept in local storage. */
  private bindSaveOnHide(): void {
    const leave = () => {
      if (this.overlayMode) return;
      const pending = this.saveTimer !== 0 || this.savesInFlight > 0;
      if (pending) this.store.keepFallbackCopy(this.state);
      if (this.saveTimer) void this.saveNow();
    };
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState === 'hidden') leave();
    });
    window.addEventListener('pagehide', leave);
  }

  get page(): PageRecord {
    return this.state.pages[this.state.activePage];
  }

  /** The key a tool's size is remembered under: the marker brush has its own. */
  sizeKey(tool: string = this.tool): string {
    return tool === 'pen' && this.penBrush === 'marker' ? 'marker' : tool;
  }

  /** The remembered size of a tool, or its default. */
  sizeFor(tool: string): number {
    const key = this.sizeKey(tool);
    return this.toolSizes[key] ?? (DEFAULT_TOOL_SIZES as Record<string, number>)[key] ?? DEFAULT_TOOL_SIZES.pen;
  }

  savePreferences(): void {
    savePreferences({
      toolSizes: this.toolSizes,
      penBrush: this.penBrush,
      outputPaths: this.outputPaths,
      recordingQuality: this.recordingQuality,
      hardwareEncoderPreference: this.hardwareEncoderPreference,
    });
  }

  // ---- pointer path and tools -------------------------------------------------

  pointerDown(event: PointerEvent): void { pointer.pointerDown(this, event); }
  pointerMove(event: PointerEvent): void { pointer.pointerMove(this, event); }
  pointerUp(event: PointerEvent): void { pointer.pointerUp(this, event); }
  sampleFromEvent(event: PointerEvent | MouseEvent, phase?: string): RawSample { return pointer.sampleFromEvent(this, event, phase); }
  isCanvasPointerInside(event: { clientX: number; clientY: number }): boolean { return pointer.isCanvasPointerInside(this, event); }
  selectTool(name: ToolName | 'marker'): void { toolbar.selectTool(this, name); }
  setToolSize(value: unknown, options: { announce?: boolean } = {}): void { toolbar.setToolSize(this, value, options); }
  updateBrushControls(): void { toolbar.updateBrushControls(this); }
  toggleBrushPopover(popoverId: string, buttonId: string): void { toolbar.toggleBrushPopover(this, popoverId, buttonId); }
  hideBrushPopovers(): void { toolbar.hideBrushPopovers(this); }
  keyDown(event: KeyboardEvent): void { keyDown(this, event); }
  showToast(text: string): void { showToast(this, text); }
  updateInputMonitor(event: PointerEvent): void { pointer.updateInputMonitor(this, event); }

  // ---- history ----------------------------------------------------------------

  /** Snapshot of the pages before an edit; false when it was too large to keep. */
  pushHistory(): boolean { return this.history.pushHistory(this.state); }
  clearRedo(): void { this.history.clearRedo(); }
  /** Takes back the snapshot the running gesture pushed (it changed nothing). */
  dropHistoryPush(): void { this.history.dropLastPush(); }
  undo(): void { this.stepHistory(this.history.undo(this.state), NOTHING_TO_UNDO); }
  redo(): void { this.stepHistory(this.history.redo(this.state), NOTHING_TO_REDO); }

  private stepHistory(outcome: 'empty' | 'restored', emptyMessage: string): void {
    if (outcome === 'empty') {
      this.showToast(emptyMessage);
      return;
    }
    // A gesture in progress belongs to the pages just replaced.
    this.currentStroke = null;
    this.inkGesture = null;
    paperView.applyPage(this, false);
    this.resizeCanvas();
    this.scheduleSave();
  }

  // ---- pages, viewport, paper -------------------------------------------------

  applyPageHeight(): void { viewport.applyPageHeight(this); }
  resizeCanvas(): void { viewport.resizeCanvas(this); }
  getVisibleCanvasRect(): Rect { return viewport.getVisibleCanvasRect(this); }
  updateLiveCanvasViewport(force = false): void { viewport.updateLiveCanvasViewport(this, force); }
  clearLiveOverlay(): void { viewport.clearLiveOverlay(this); }
  handleCanvasScroll(): void { viewport.handleCanvasScroll(this); }
  handleViewportChange(): void { viewport.handleViewportChange(this); }
  setZoom(value: unknown): void { viewport.setZoom(this, value); }
  toggleFocus(): void { viewport.toggleFocus(this); }
  fullscreenChanged(classAlreadySet = false): void { viewport.fullscreenChanged(this, classAlreadySet); }
  switchPage(index: number): void { viewport.switchPage(this, index); }
  setPaper(style: string, save = true): void { paperView.setPaper(this, style, save); }
  setPaperColor(key: string, save = true): void { paperView.setPaperColor(this, key, save); }
  applyPaperColor(): void { paperView.applyPaperColor(this); }

  // ---- rendering ------------------------------------------------------------------

  /** Requests one redraw of the stroke in progress in the next frame. */
  scheduleLiveRender(): void {
    if (this.raf) return;
    this.raf = requestAnimationFrame(() => {
      this.raf = 0;
      this.renderLiveVectorStroke();
    });
  }

  /** Redraws all committed content of the active page now. */
  renderCommitted(): void {
    if (!this.logicalWidth) return;
    this.recordingSceneDirty = true;
    this.renderVectorStrokes();
    this.renderLiveVectorStroke();
    this.updateUI();
  }

  /**
   * Brings the committed layer in line with the active page. A page that only
   * gained strokes at its end gets just their paths; anything else is rebuilt
   * in one replacement, so the layer never shows a half-built state.
   */
  renderVectorStrokes(): void {
    const layer = this.els.committedStrokeLayer;
    const strokes = this.page.strokes;
    const shown = this.renderedStrokes;
    const grewAtEnd =
      this.renderedPage === this.page && strokes.length >= shown.length && shown.every((s, i) => strokes[i] === s) &&
      layer.childElementCount === shown.length;
    if (grewAtEnd) {
      const added = document.createDocumentFragment();
      for (const stroke of strokes.slice(shown.length)) added.appendChild(this.strokePath(stroke));
      layer.appendChild(added);
    } else {
      this.committedStrokePaths.clear();
      const fragment = document.createDocumentFragment();
      for (const stroke of strokes) fragment.appendChild(this.strokePath(stroke));
      layer.replaceChildren(fragment);
    }
    this.renderedStrokes = strokes.slice();
    this.renderedPage = this.page;
  }

  private strokePath(stroke: StrokeRecord): SVGPathElement {
    const path = createStrokePath(stroke, this.els.strokeLayer);
    if (typeof stroke.id === 'string') this.committedStrokePaths.set(stroke.id, path);
    this.pathsByStroke.set(stroke, path);
    return path;
  }

  /**
   * Takes erased strokes off the screen by removing their own paths. Paths
   * are found by record, since strokes of older boards may share an id.
   */
  removeErasedStrokePaths(strokes: StrokeRecord[]): void {
    for (const stroke of strokes) {
      const path = this.pathsByStroke.get(stroke);
      path?.remove();
      if (typeof stroke.id === 'string' && this.committedStrokePaths.get(stroke.id) === path) {
        this.committedStrokePaths.delete(stroke.id);
      }
    }
    this.renderedStrokes = this.page.strokes.slice();
    this.updateUI();
  }

  /** Draws the stroke in progress in its in-progress form, or clears it. */
  renderLiveVectorStroke(): void {
    const path = this.els.liveStrokePath;
    if (!this.currentStroke) {
      path.setAttribute('d', '');
      path.removeAttribute('fill');
      return;
    }
    applyStrokePath(path, this.currentStroke, false);
  }

  /** Shows the empty-page hint only while the page has nothing on it. */
  updateUI(): void {
    const page = this.page;
    const empty = !this.currentStroke && !page.strokes.length && !page.shapes.length && !page.imports.length;
    this.els.emptyHint.hidden = !empty;
  }
}
