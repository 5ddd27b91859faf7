// QuillexApp: the composition root. It builds the modules, wires them to the
// board model and keeps the board's operation names as a thin facade (the
// page's scripts and tests reach it as window.quillexApp).
//
// How a pen stroke travels: input/ turns pointer events into samples for the
// active tool (tools/pen); at the release the pen commits one model edit;
// the model's change reaches history (its snapshot was taken when the edit
// began), the committed layer (board/vector-layer) and autosave (store/). A
// new tool is a new folder in tools/ registered in `tools` below.
import { renderBrushPreviews } from '../ink/brush-fill';
import type { InkGesture } from '../ink/engine';
import { BoardModel } from '../model/board-model';
import type { BoardChange } from '../model/board-change';
import type { BoardState, PageRecord, RawSample, StrokeRecord } from '../model/records';
import { lookUpElements, type Elements } from './elements';
import { Viewport } from '../board/viewport';
import { PaperView } from '../board/paper-view';
import { ShapeLayer } from '../board/shape-layer';
import { paintSelectionOverlay, type SelectedTarget } from '../board/selection-overlay';
import { STANDARD_SHAPES } from '../board/shapes';
import { ShapePopover } from '../shell/shape-popover';
import { getImportGroupItems } from '../model/import-groups';
import { VectorLayer } from '../board/vector-layer';
import { LiveStroke } from '../board/live-stroke';
import type { PageRect } from '../board/layout';
import { ToolSettings, type ToolName } from '../tools/tool-settings';
import type { PenBrush } from '../tools/tool-sizes';
import type { Tool } from '../tools/tool';
import { PenTool } from '../tools/pen/pen-tool';
import { EraserTool } from '../tools/eraser/eraser-tool';
import { SelectTool } from '../tools/select/select-tool';
import { hoverCursor } from '../tools/select/handles';
import { ShapeTool } from '../tools/shape/shape-tool';
import { Selection } from '../tools/select/selection';
import { PointerInput } from '../input/pointer-input';
import { InputMonitor } from '../input/input-monitor';
import { BoardNavigation, navigatesBoard } from '../input/board-navigation';
import { History, NOTHING_TO_REDO, NOTHING_TO_UNDO } from '../store/history';
import { UndoRecorder } from '../store/undo-recorder';
import { BoardStore } from '../store/board-store';
import { Autosave } from '../store/autosave';
import { holdPageLock, removeOrphanAssets } from '../store/orphan-assets';
import { DocumentSession } from '../store/document-session';
import { Rail, brushLabel } from '../shell/rail';
import { EraserMenu } from '../shell/eraser-menu';
import { bindToolbarHold, railButtonId, ToolbarHold } from '../shell/toolbar-hold';
import { keyDown } from '../shell/keyboard';
import { Toast } from '../shell/toast';
import { bindBoardControls } from '../shell/board-controls';
import { bindDocumentsDialog } from '../shell/documents-dialog';
import {
  loadHardwareEncoderPreference,
  loadOutputPaths,
  loadPenBrush,
  loadPenOnly,
  loadPreferences,
  loadRecordingQuality,
  savePreferences,
} from '../shell/preferences';
import { hostBoardCopy } from '../host/board-copy';
import { isHostRuntime } from '../host/bridge';
import { installCloseConfirmation } from '../host/close-confirmation';
import { checkForUpdates, compareVersions, registerServiceWorker } from '../host/updates';
import { createBlankState } from '../model/records';
import { DocumentLayer } from '../import/document-layer';
import { ImportRun } from '../import/import-run';
import { createFileImporters } from '../import/importers';
import { emptyDocumentRenderHost } from '../import/word/document-render-host';
import { StaleModuleRecovery } from '../import/stale-module';
import { canvasToBlob, decodeImage, getImageDimensions, releaseTemporaryCanvas } from '../import/raster';
import { getImportTileSpecs, type ImportBounds } from '../import/tile-geometry';
import type { PlacedBlob } from '../import/page-placer';
import { bindImportControls, showImportStatus } from '../shell/import-controls';
import { bindRecordDock } from '../shell/record-dock';
import { bindPenOnlySetting } from '../shell/pen-only-setting';
import { BoardScrollbars } from '../shell/board-scrollbars';
import { anyPopoverOpen, popoverButtonOf } from '../shell/popovers';
import { bindSettingsDialog, openSettingsDialog, type SettingsActions } from '../shell/settings-dialog';
import { OutputFolders } from '../output/output-folders';
import type { OutputKind } from '../output/output-path-label';
import type { SaveAnswer } from '../output/save-blob';
import { PngExport } from '../output/export-png';
import { sanitizeFilename } from '../output/sanitize-filename';
import { joinOutputPath } from '../output/join-output-path';
import { LiveOverlay } from './live-overlay';
import { BoardRecording, type RecordingMedia } from './recording';
import { callHost } from '../host/bridge';
import { convertRecordingToMp4 } from '../host/recording-conversion';
import { getRecordingMimeCandidates, getRecordingProfile } from '../output/recording/recording-profile';
import { fitRecordingViewport } from '../output/recording/recording-fit';
import { getRecordingSceneKey } from '../output/recording/recording-surface';
import { drawCameraToRecording } from '../output/recording/camera-drawing';
import { CameraController } from '../output/camera/camera-controller';
import type { CameraFrame, CameraGestureMode, CameraShape } from '../output/camera/camera-frame';
import type { MediaWants } from '../output/camera/media-capture';

const SELECT_HINT = '点选图形或导入内容后可拖动；拖控制点调整大小，拖圆形手柄旋转，按 Delete 删除';
const LOADING_TEXT = '正在读取本机文稿…';
const PARTLY_UNREADABLE = '部分内容无法读取，已保留可读取的部分';
const UNREADABLE = '本机文稿无法读取，原记录已保留';
const SAFE_START = '上次启动未能完成，已打开空白白板；原有白板已保留';
const PEN_ONLY_ON = '已开启仅用手写笔书写：手指可滚动和缩放画布';
const PEN_ONLY_OFF = '已关闭仅用手写笔书写：手指也可以书写';
const UNDO_WHILE_IMPORTING = '正在导入文件，完成后可以撤销';

/** A reload after a safe start is an ordinary start (of the blank board, now the one saved last). */
function forgetSafeStart(view: Window | null, query: URLSearchParams): void {
  if (!view) return;
  query.delete('safe-start');
  const search = query.toString();
  view.history.replaceState(view.history.state, '', `${view.location.pathname}${search ? `?${search}` : ''}${view.location.hash}`);
}

export class QuillexApp {
  readonly els: Elements;
  readonly overlayMode: boolean;
  readonly liveContext: CanvasRenderingContext2D;
  readonly store: BoardStore;
  /**
   * The host asks for this after the page ended twice while starting: the
   * stored boards and their copies are neither read nor written, and a
   * blank board opens as a new document.
   */
  readonly safeStart: boolean;
  /** Held while this page lives, so that another board page can tell it is open. */
  private pageLock: Promise<void> = Promise.resolve();
  /** The start-up read of the system's Videos and Downloads folders. */
  private defaultFoldersRead: Promise<void> = Promise.resolve();
  readonly history = new History();
  readonly model: BoardModel;
  readonly settings: ToolSettings;
  readonly viewport: Viewport;
  readonly input: PointerInput;
  readonly autosave: Autosave;
  readonly session: DocumentSession;

  // Preferences that later parts of the page own but that are saved together.
  outputPaths: { recording: string; export: string };
  recordingQuality: 'standard' | 'hd';
  hardwareEncoderPreference: string;
  /** Fingers scroll and zoom instead of writing. */
  penOnly: boolean;

  // Closing the desktop window: a confirmation is on screen; the user said yes.
  closePromptOpen = false;
  closeApproved = false;

  private readonly toast: Toast;
  private readonly paperView: PaperView;
  readonly vectorLayer: VectorLayer;
  readonly shapeLayer: ShapeLayer;
  readonly selection: Selection;
  /** The shape type the shape tool draws next. */
  activeShapeType = 'rect';
  /** Whether a shape being transformed is shown on the live path (inside the desktop host). */
  readonly shapePreviewEnabled = isHostRuntime();
  /** Whether the live layer shows the selection now. */
  private overlayShown = false;
  private readonly shapePopover: ShapePopover;
  readonly documentLayer: DocumentLayer;
  readonly importer: ImportRun;
  private readonly staleModules: StaleModuleRecovery;
  readonly outputFolders: OutputFolders;
  readonly pngExport: PngExport;
  readonly overlay: LiveOverlay;
  readonly recording: BoardRecording;
  readonly camera: CameraController;
  readonly liveStroke: LiveStroke;
  readonly pen: PenTool;
  readonly eraser: EraserTool;
  private readonly tools: Partial<Record<ToolName, Tool>>;
  private readonly rail: Rail;
  private readonly eraserMenu: EraserMenu;
  private readonly toolbarHold = new ToolbarHold((buttonId) => this.openToolbarMenu(buttonId));
  private readonly monitor: InputMonitor;
  /** The empty-page hint's own text, while the start-up read shows another. */
  private invitation: ChildNode[] | null = null;
  private uiBound = false;

  constructor(root: Document = document) {
    const query = new URLSearchParams(root.defaultView?.location.search ?? '');
    this.overlayMode = query.get('mode') === 'overlay';
    this.safeStart = !this.overlayMode && query.get('safe-start') === '1';
    if (this.safeStart) forgetSafeStart(root.defaultView, query);
    // In the desktop host the fallback copy also goes to a file synced to disk at once.
    this.store = new BoardStore(
      this.safeStart ? { storage: null, durableCopy: null } : { durableCopy: isHostRuntime() ? hostBoardCopy : null },
    );
    this.els = lookUpElements(root);
    const context = this.els.liveCanvas.getContext('2d', { alpha: true, desynchronized: true });
    if (!context) throw new Error('The writing surface needs a 2D canvas');
    this.liveContext = context;

    this.toast = new Toast(this.els.toast);
    // Told before anything is shown: the first board may come from a damaged copy.
    this.store.onProblems = (_problems, kept) => this.showToast(kept ? PARTLY_UNREADABLE : UNREADABLE);
    this.model = new BoardModel(this.overlayMode ? createBlankState() : this.store.load());
    const startedFromFallback = !this.overlayMode && this.store.loadedFromFallback;
    this.model.useRecorder(new UndoRecorder(this.history));

    this.outputPaths = loadOutputPaths();
    this.recordingQuality = loadRecordingQuality();
    this.hardwareEncoderPreference = loadHardwareEncoderPreference();
    this.penOnly = loadPenOnly();
    this.settings = new ToolSettings(loadPenBrush(), loadPreferences(), () => this.savePreferences());

    this.viewport = new Viewport(this.els, context, this.model, () => {
      this.renderCommitted();
      this.camera.viewChanged();
      this.refreshToolCursor();
    });
    this.paperView = new PaperView(this.els, this.model);
    this.vectorLayer = new VectorLayer(
      this.els.strokeLayer,
      this.els.committedStrokeLayer,
      () => this.model.page,
      () => this.viewport.getVisibleCanvasRect(),
    );
    this.shapeLayer = new ShapeLayer(this.els.committedShapeLayer, () => this.model.page, () => this.settings.color, this.els.liveShapePath);
    this.liveStroke = new LiveStroke(this.els.liveStrokePath, () => this.updateUI(), () => this.overlay?.liveStrokeDrawn());
    this.pen = new PenTool({
      model: this.model,
      settings: this.settings,
      live: this.liveStroke,
      visualScale: () => this.viewScale,
    });
    this.eraser = new EraserTool({ model: this.model, settings: this.settings, scale: () => this.viewScale });
    this.selection = new Selection(() => this.model.page, () => this.renderSelectionOverlay());
    const select = new SelectTool({
      model: this.model,
      selection: this.selection,
      scale: () => this.viewScale,
      pageWidth: () => this.viewport.logicalWidth,
      // In the desktop host a moved shape is shown on the live path; a browser redraws just its own path.
      shapeGestureStarted: (id) => {
        if (this.shapePreviewEnabled) this.shapeLayer.beginPreview(id);
      },
      shapeGestureEnded: () => this.shapeLayer.endPreview(),
    });
    const shape = new ShapeTool({
      model: this.model,
      settings: this.settings,
      selection: this.selection,
      select,
      shapeType: () => this.activeShapeType,
      scale: () => this.viewScale,
      paintLive: (paint) => {
        this.viewport.clearLiveOverlay();
        if (!paint) return;
        const { x, y } = this.viewport.liveCanvasViewport;
        this.liveContext.save();
        this.liveContext.translate(-x, -y);
        paint(this.liveContext);
        this.liveContext.restore();
      },
    });
    this.tools = { pen: this.pen, eraser: this.eraser, select, shape };
    this.shapePopover = new ShapePopover(this.els.shapeTool, this.els.shapePopover, this.els.shapeGrid, {
      selectShapeTool: () => this.selectTool('shape'),
      chooseShapeType: (type) => {
        this.activeShapeType = type;
        this.selectTool('shape');
      },
      hideOtherPopovers: () => this.hideBrushPopovers(),
      showToast: (text) => this.showToast(text),
    });
    this.documentLayer = new DocumentLayer({
      layer: this.els.documentLayer,
      page: () => this.model.page,
      logicalWidth: () => this.viewport.logicalWidth,
      logicalHeight: () => this.viewport.logicalHeight,
      visibleRect: () => this.viewport.getVisibleCanvasRect(),
      readAsset: (assetId) => this.store.getAsset(assetId),
      tileStored: () => this.recording.surface.markDirty(),
    });
    this.staleModules = new StaleModuleRecovery({
      showToast: (text) => this.showToast(text),
      saveNow: () => this.saveNow(),
      sessionStore: sessionStorage,
      location,
      now: () => Date.now(),
      setTimeout: (run, ms) => setTimeout(run, ms),
    });
    this.importer = new ImportRun({
      model: this.model,
      saveAsset: (blob) => this.store.saveAsset(blob),
      importers: createFileImporters(this.els.documentRenderHost),
      logicalWidth: () => this.viewport.logicalWidth,
      visibleTop: () => this.viewport.getVisibleCanvasRect().y,
      selectImport: (assetId) => this.selection.selectImport(assetId),
      selectSelectTool: () => this.selectTool('select'),
      resizeBoard: () => this.viewport.resizeCanvas(),
      scheduleSave: () => this.scheduleSave(),
      showToast: (text) => this.showToast(text),
      showStatus: (text) => showImportStatus({ status: this.els.importStatus, cancel: this.els.importCancelBtn }, text),
      emptyRenderHost: () => emptyDocumentRenderHost(this.els.documentRenderHost),
      recoverFromStaleModule: (error) => this.recoverFromStaleModule(error),
      pageHidden: () => document.hidden,
    });
    this.outputFolders = new OutputFolders({
      inHost: isHostRuntime(),
      outputPaths: this.outputPaths,
      savePreferences: () => this.savePreferences(),
      showToast: (text) => this.showToast(text),
      statusOutputs: () => ({
        recording: document.getElementById('recordingPathStatus'),
        export: document.getElementById('exportPathStatus'),
      }),
    });
    this.pngExport = new PngExport({
      subject: () => ({
        page: this.model.page,
        pageIndex: this.model.state.activePage,
        boardName: this.model.state.name,
        width: this.viewport.logicalWidth,
        height: this.viewport.logicalHeight,
        inkColor: this.settings.color,
      }),
      drawImports: (context, items) => this.documentLayer.drawAllImportedItemsForExport(context, items),
      save: (blob, fileName) => this.saveBlobToOutput('export', blob, fileName, 'image/png'),
      download: (blob, fileName) => this.downloadBlobFallback(blob, fileName),
      showToast: (text) => this.showToast(text),
      busyChanged: (busy) => this.els.exportBtn.setAttribute('aria-busy', String(busy)),
    });
    this.overlay = new LiveOverlay({
      model: this.model,
      overlayMode: this.overlayMode,
      liveStroke: () => this.liveStroke.current,
      showLiveStroke: (stroke) => (stroke ? this.liveStroke.show(stroke) : this.liveStroke.clear()),
      view: () => ({
        coordinateWidth: this.viewport.logicalWidth || Number(this.model.state.coordinateWidth) || 0,
        scrollTop: this.els.canvasScroll.scrollTop,
        scrollLogicalY: this.viewport.getVisibleCanvasRect().y,
      }),
      scrollToLogicalY: (y) => {
        this.els.canvasScroll.scrollTop = y * (this.viewport.displayScale || 1);
      },
      scrollToPixels: (top) => {
        this.els.canvasScroll.scrollTop = top;
      },
      showToast: (text) => this.showToast(text),
    }, query);
    this.recording = new BoardRecording({
      els: this.els,
      inHost: isHostRuntime(),
      page: () => this.model.page,
      pageSize: () => ({ width: this.viewport.logicalWidth, height: this.viewport.logicalHeight }),
      visibleRect: () => this.viewport.getVisibleCanvasRect(),
      drawImports: (context, rect) => this.documentLayer.drawImportedItems(context, rect),
      loadImportTiles: (rect, margin) => this.documentLayer.ensureImportTilesForBounds(rect, margin),
      inkColor: () => this.settings.color,
      currentStroke: () => this.liveStroke.current,
      media: this.recordingMedia(),
      boardName: () => this.model.state.name,
      quality: () => this.recordingQuality,
      setQuality: (quality) => {
        this.recordingQuality = quality;
        this.savePreferences();
      },
      encoderPreference: () => this.hardwareEncoderPreference,
      setEncoderPreference: (preference) => {
        this.hardwareEncoderPreference = preference;
        this.savePreferences();
      },
      readEncoderStatus: () => callHost('get_hardware_encoder_status'),
      convertToMp4: async (path, preference, progress) => (await convertRecordingToMp4(path, preference, progress)).path,
      save: (blob, name, type) => this.saveBlobToOutput('recording', blob, name, type),
      download: (blob, name) => this.downloadBlobFallback(blob, name),
      recordingFolder: async () => {
        await this.defaultFoldersRead;
        return this.outputPaths.recording || this.outputFolders.defaultOutputPaths.recording;
      },
      confirm: async (text) =>
        (await callHost<{ button?: unknown }>('message_box', { text, title: '恢复录制', kind: 'info', buttons: 'ok_cancel' }))
          ?.button === 'ok',
      showToast: (text) => this.showToast(text),
    });
    this.monitor = new InputMonitor(this.els.inputDeviceLabel, this.els.inputPressureLabel, () => this.settings.pressureEnabled);
    this.autosave = new Autosave(this.model, this.store, {
      showSaveState: (text) => {
        this.els.saveState.textContent = text;
      },
      showToast: (text) => this.showToast(text),
    });
    this.session = new DocumentSession(this.model, this.store, this.autosave, {
      endGesture: () => this.input.endGesture('drop'),
      logicalWidth: () => this.viewport.logicalWidth || null,
      showToast: (text) => this.showToast(text),
      boardReady: () => this.boardReady(),
    }, startedFromFallback);
    this.input = new PointerInput({
      canvas: this.els.liveCanvas,
      boardArea: this.els.boardArea,
      viewport: () => this.viewport.liveCanvasViewport,
      activeTool: () => this.tools[this.settings.tool] ?? null,
      acceptsInput: () => this.overlayMode || this.session.ready,
      refused: () => this.showToast(LOADING_TEXT),
      observe: (event) => {
        if (this.settings.tool === 'pen') this.monitor.update(event);
      },
      navigation: new BoardNavigation({
        scrollArea: this.els.canvasScroll,
        zoom: () => this.viewport.zoom,
        zoomAt: (value, x, y) => this.viewport.zoomAt(value, x, y),
      }),
      navigates: (event) => navigatesBoard(event, this.penOnly),
    });
    this.rail = new Rail(this.els, this.settings, this);
    this.eraserMenu = new EraserMenu(this.els.eraserTool, this.els.eraserMenu, this.els.clearPageBtn, {
      selectEraser: () => this.selectTool('eraser'),
      clearPage: () => this.clearPage(),
    });
    this.camera = new CameraController({
      els: this.els,
      visibleRect: () => this.viewport.getVisibleCanvasRect(),
      visualScale: () => this.viewScale,
      paperOffset: () => {
        const page = this.els.paper.getBoundingClientRect();
        const area = this.els.boardArea.getBoundingClientRect();
        return { x: page.left - area.left, y: page.top - area.top };
      },
      mediaDevices: () => this.model.state.mediaDevices,
      setMediaDevices: (devices) => this.model.edit((edit) => edit.setMediaDevices(devices), { undoable: false }),
      scheduleSave: () => this.scheduleSave(),
      showToast: (text) => this.showToast(text),
      isRecording: () => this.recording.session.isRecording,
    });
  }

  /** Binds the controls and lays the page out; called once after construction. */
  start(): void {
    renderBrushPreviews();
    this.model.subscribe((change) => this.follow(change));
    if (!this.overlayMode) {
      this.autosave.start();
      this.autosave.bindSaveOnHide(document);
    }
    // Before the bindings: the recording's start-up offer waits for these folders.
    if (!this.overlayMode) this.defaultFoldersRead = this.outputFolders.refreshDefaultOutputPaths();
    this.bindUI();
    if (!this.overlayMode) this.staleModules.armGuard();
    installCloseConfirmation(this);
    registerServiceWorker();
    new ResizeObserver(() => this.viewport.resizeCanvas()).observe(this.els.paper);
    this.els.liveCanvas.style.cursor = this.tools.pen!.cursor;
    this.els.boardName.value = this.model.state.name;
    this.paperView.show();
    this.viewport.resizeCanvas();
    this.updateUI();
    this.overlay.start();
    if (this.overlayMode) this.boardReady();
    else this.startUp();
  }

  /** Binds every control of the shell once; the board's state is loaded and nothing is drawn yet. */
  bindUI(): void {
    if (this.uiBound) return;
    this.uiBound = true;
    this.paperView.buildControls();
    this.rail.bind();
    this.eraserMenu.bind();
    this.shapePopover.bind();
    bindToolbarHold(document.querySelector<HTMLElement>('.tool-rail')!, this, this.toolbarHold);
    this.els.liveCanvas.addEventListener('pointermove', (event) => this.updateShapeCursor(event));
    this.input.bind();
    bindBoardControls(this.els, this);
    new BoardScrollbars(this.els.boardArea, this.els.canvasScroll, this.els.paper, {
      vertical: document.getElementById('boardScrollbarY')!,
      horizontal: document.getElementById('boardScrollbarX')!,
    }).bind();
    document.addEventListener('keydown', (event) => this.keyDown(event));
    // Captured before anything else sees the press.
    document.addEventListener('pointerdown', (event) => this.closePopoversOutside(event), true);
    bindDocumentsDialog({
      currentDocumentId: () => this.model.state.documentId,
      listDocuments: () => this.session.listDocuments(),
      newDocument: () => this.session.newDocument(),
      openDocument: (id) => this.session.openDocument(id),
      deleteDocument: (id) => this.session.deleteDocument(id),
      showToast: (text) => this.showToast(text),
    });
    bindImportControls(
      { button: this.els.importBtn, input: this.els.importInput, status: this.els.importStatus, cancel: this.els.importCancelBtn },
      document,
      this.importer,
    );
    this.els.exportBtn.addEventListener('click', () => void this.exportPNG());
    if (!this.overlayMode) this.recording.start();
    bindRecordDock({
      button: this.els.recordDockBtn,
      dock: this.els.recordDock,
      closeDevicePopover: () => void this.camera.devices.cancelMediaDeviceSelection(),
    });
    this.camera.bind();
    bindSettingsDialog(this.settingsActions);
    bindPenOnlySetting(document.getElementById('penOnlyToggle') as HTMLInputElement, this);
  }

  /** Closes the rail's popovers and menus that do not hold `target` (the device popover closes itself). */
  private closePopoversAround(target: Node): void {
    this.rail.closeOutside(target);
    if (!this.eraserMenu.contains(target)) this.eraserMenu.hide();
    if (!this.shapePopover.contains(target)) this.shapePopover.hide();
  }

  /** A press anywhere else closes the popovers and the eraser menu. */
  private closePopoversOutside(event: PointerEvent): void {
    const target = event.target as Node;
    const closing = anyPopoverOpen(document);
    this.closePopoversAround(target);
    // A press on the board that closes a popover only closes it: it writes nothing.
    if (closing && this.els.liveCanvas.contains(target)) {
      event.preventDefault();
      event.stopPropagation();
    }
  }

  /** The start-up read; the board takes no ink until it has chosen the board. */
  private startUp(): void {
    const hint = this.els.emptyHint;
    this.invitation = [...hint.childNodes];
    // Until the stored board is in memory the page says so instead of inviting ink.
    const loading = document.createElement('strong');
    loading.textContent = LOADING_TEXT;
    hint.replaceChildren(loading);
    document.documentElement.dataset.board = 'loading';
    this.pageLock = holdPageLock();
    void (this.safeStart ? this.session.startBlank() : this.session.startUp());
  }

  private boardReady(): void {
    if (this.invitation) this.els.emptyHint.replaceChildren(...this.invitation);
    this.invitation = null;
    document.documentElement.dataset.board = 'ready';
    if (!this.overlayMode) this.overlay.boardLoaded();
    if (this.safeStart) this.showToast(SAFE_START);
    else if (!this.overlayMode) void removeOrphanAssets(this.store, this.model.state, this.pageLock);
    // The host counts start-ups that never got here; an older host lacks the call.
    if (isHostRuntime()) callHost('page_started').catch(() => undefined);
  }

  // ---- following the board ------------------------------------------------------

  private follow(change: BoardChange): void {
    this.recording.follow(change);
    this.overlay.follow(change);
    this.selection.follow(change);
    this.paperView.follow(change);
    if (!this.overlayMode) this.documentLayer.follow(change);
    if (change.type === 'replaced') {
      // A step through history keeps the place on the page; another board opens at its top.
      if (change.cause === 'undo' || change.cause === 'redo') {
        this.viewport.resizeCanvas();
      } else {
        this.els.boardName.value = this.model.state.name;
        // Each board remembers its devices: the start-up read and opening a board bring theirs.
        this.camera.useBoardDevices();
        this.viewport.showFromTop();
      }
      return;
    }
    if (change.boardFields.has('activePage')) {
      this.viewport.showFromTop();
      return;
    }
    this.vectorLayer.follow(change);
    this.shapeLayer.follow(change);
    this.renderSelectionOverlay();
    this.updateUI();
  }

  // ---- the facade: board and history -------------------------------------------

  get state(): BoardState {
    return this.model.state;
  }

  get page(): PageRecord {
    return this.model.page;
  }

  /** Redraws all committed content of the active page now. */
  renderCommitted(): void {
    if (!this.viewport.logicalWidth) return;
    this.recording.surface.markDirty();
    this.vectorLayer.sync();
    this.shapeLayer.sync();
    if (!this.overlayMode) this.documentLayer.renderImportedLayer();
    this.renderSelectionOverlay();
    this.liveStroke.draw();
    this.updateUI();
  }

  /** Records the pages as they are now as an undo step (outside any edit). */
  pushHistory(): boolean {
    return this.history.pushHistory(this.model.state);
  }

  undo(): void {
    if (this.refuseWhileImporting()) return;
    this.input.endGesture('drop');
    if (!this.model.undo()) this.showToast(NOTHING_TO_UNDO);
  }

  redo(): void {
    if (this.refuseWhileImporting()) return;
    this.input.endGesture('drop');
    if (!this.model.redo()) this.showToast(NOTHING_TO_REDO);
  }

  /** A step through history would take half an import run back; it waits for the run's end. */
  private refuseWhileImporting(): boolean {
    if (this.importer.importing) this.showToast(UNDO_WHILE_IMPORTING);
    return this.importer.importing;
  }

  /** Clears the active page's strokes and shapes as one undo step. */
  clearPage(): void {
    this.input.endGesture('finish');
    const page = this.model.page;
    if (!page.strokes.length && !page.shapes.length) {
      this.showToast('当前页面已经是空白的');
      return;
    }
    this.model.edit((edit) => {
      edit.removeStrokes([...page.strokes]);
      edit.replaceShapes([]);
    });
    this.showToast('已清空本页，可使用撤销恢复');
  }

  rename(name: string): void {
    this.model.edit((edit) => edit.setName(name), { undoable: false });
  }

  switchPage(index: number): void {
    const board = this.model.state;
    if (index === board.activePage || index < 0 || index >= board.pages.length) return;
    this.input.endGesture('finish');
    this.model.edit((edit) => edit.setActivePage(index), { undoable: false });
  }

  /** Makes a board the one in memory and shows it from its top. */
  applyBoardState(board: BoardState): void {
    this.input.endGesture('drop');
    this.model.replace(board, 'open');
  }

  scheduleSave(): void {
    if (!this.overlayMode) this.autosave.schedule();
  }

  async saveNow(): Promise<void> {
    if (!this.overlayMode) await this.autosave.saveNow();
  }

  /** Whether a save waits for its timer (0 when none). */
  get saveTimer(): number {
    return this.autosave.scheduled ? 1 : 0;
  }

  get savesInFlight(): number {
    return this.autosave.savesInFlight;
  }

  // ---- the facade: tools ---------------------------------------------------------

  get tool(): ToolName {
    return this.settings.tool;
  }

  get penBrush(): PenBrush {
    return this.settings.penBrush;
  }

  get color(): string {
    return this.settings.color;
  }

  get size(): number {
    return this.settings.size;
  }

  get toolSizes(): Record<string, number> {
    return this.settings.toolSizes;
  }

  get currentStroke(): StrokeRecord | null {
    return this.pen.currentStroke;
  }

  get inkGesture(): InkGesture | null {
    return this.pen.inkGesture;
  }

  get pointerId(): number | null {
    return this.input.pointerId;
  }

  selectTool(name: ToolName | 'marker'): void {
    const tool: ToolName = name === 'marker' ? 'pen' : name;
    // A gesture never outlives its tool: the stroke ends where it was (a
    // switch to selection drops it), and the next press starts afresh.
    this.input.endGesture(tool === 'select' ? 'drop' : 'finish');
    this.settings.choose(tool, name === 'marker' ? 'marker' : undefined);
    this.rail.showTool(tool);
    if (tool !== 'shape') this.shapePopover.hide();
    this.els.liveCanvas.style.cursor = this.tools[tool]?.cursor ?? (tool === 'select' ? 'default' : 'crosshair');
    this.renderSelectionOverlay();
    if (tool === 'select') {
      this.updateUI();
      this.showToast(SELECT_HINT);
      return;
    }
    this.viewport.clearLiveOverlay();
    this.rail.update();
    const shapeLabel = STANDARD_SHAPES.find((shape) => shape.id === this.activeShapeType)?.label ?? '图形';
    const label = tool === 'pen' ? brushLabel(this.settings.penBrush) : tool === 'eraser' ? '橡皮' : shapeLabel;
    this.showToast(`已切换为${label}`);
  }

  /** The eraser's circle follows its size and the zoom. */
  private refreshToolCursor(): void {
    if (this.settings.tool === 'eraser' && this.pointerId === null) this.els.liveCanvas.style.cursor = this.eraser.cursor;
  }

  chooseBrush(brush: PenBrush): void {
    this.settings.setBrush(brush);
    this.selectTool('pen');
  }

  chooseColor(color: string): void {
    this.settings.color = color;
    if (this.settings.tool !== 'pen') this.selectTool('pen');
    this.rail.update();
  }

  setToolSize(value: unknown, { announce = true }: { announce?: boolean } = {}): void {
    const key = this.settings.setSize(value);
    this.rail.update();
    this.refreshToolCursor();
    const size = this.settings.size;
    if (announce) this.showToast(`${key === 'eraser' ? '橡皮' : key === 'marker' ? '荧光笔' : '画笔'}粗细 ${size}`);
  }

  updateBrushControls(): void {
    this.rail.update();
  }

  toggleBrushPopover(popoverId: string, buttonId: string): void {
    this.rail.togglePopover(popoverId, buttonId);
  }

  hideBrushPopovers(): void {
    this.rail.hidePopovers();
  }

  get brushPopoverOpen(): boolean {
    return this.rail.brushPopoverOpen;
  }

  closeBrushPopover(): void {
    this.rail.hidePopovers();
    this.els.penTool.focus();
  }

  /** Closes whatever popover or menu is open (a device choice is undone); false when none was. */
  closeOpenPopover(): boolean {
    if (!anyPopoverOpen(document)) return false;
    // Focus inside the popover goes back to the button that opened it.
    const owner = popoverButtonOf(document, document.activeElement);
    this.closePopoversAround(document.body);
    if (!this.els.mediaDevicePopover.hidden) void this.camera.devices.cancelMediaDeviceSelection();
    owner?.focus();
    return true;
  }

  /** The board's keyboard shortcuts, for a key pressed anywhere in the page. */
  keyDown(event: KeyboardEvent): void {
    keyDown(this, event);
  }

  toggleShapePopover(): void {
    this.shapePopover.toggle();
  }

  hideShapePopover(): void {
    this.shapePopover.hide();
  }

  startToolbarHold(event: PointerEvent): void {
    this.toolbarHold.start(event, railButtonId(event.target));
  }

  moveToolbarHold(event: PointerEvent): void {
    this.toolbarHold.move(event);
  }

  cancelToolbarHold(): void {
    this.toolbarHold.cancel();
  }

  /** Opens the menu behind a rail button held down; answers whether one is open now. */
  openToolbarMenu(buttonId: string): boolean {
    if (buttonId === 'shapeTool') {
      if (!this.shapePopover.open) this.toggleShapePopover();
      return true;
    }
    if (buttonId === 'penTool' && this.settings.tool !== 'pen') this.selectTool('pen');
    return this.rail.openPopoverOf(buttonId);
  }

  savePreferences(): void {
    savePreferences({
      toolSizes: this.settings.toolSizes,
      penBrush: this.settings.penBrush,
      outputPaths: this.outputPaths,
      recordingQuality: this.recordingQuality,
      hardwareEncoderPreference: this.hardwareEncoderPreference,
      penOnly: this.penOnly,
    });
  }

  /** Pen-only writing on or off; touch then scrolls and zooms the board. */
  setPenOnly(on: boolean): void {
    if (on === this.penOnly) return;
    this.penOnly = on;
    this.savePreferences();
    this.showToast(on ? PEN_ONLY_ON : PEN_ONLY_OFF);
  }

  // ---- the facade: pointer path --------------------------------------------------

  sampleFromEvent(event: PointerEvent | MouseEvent, phase?: string): RawSample {
    return this.input.sampleFromEvent(event, phase);
  }

  isCanvasPointerInside(event: { clientX: number; clientY: number }): boolean {
    return this.input.isInside(event);
  }

  // ---- the facade: pages, viewport, paper ----------------------------------------

  get zoom(): number {
    return this.viewport.zoom;
  }

  get displayScale(): number {
    return this.viewport.displayScale;
  }

  get logicalWidth(): number {
    return this.viewport.logicalWidth;
  }

  get logicalHeight(): number {
    return this.viewport.logicalHeight;
  }

  get frameHeight(): number {
    return this.viewport.frameHeight;
  }

  get liveCanvasViewport(): PageRect {
    return this.viewport.liveCanvasViewport;
  }

  get focusMode(): boolean {
    return this.viewport.focusMode;
  }

  setZoom(value: unknown): void {
    this.viewport.setZoom(value);
  }

  zoomAt(value: unknown, clientX: number, clientY: number): void {
    this.viewport.zoomAt(value, clientX, clientY);
  }

  applyPageHeight(): void {
    this.viewport.applyPageHeight();
  }

  resizeCanvas(): void {
    this.viewport.resizeCanvas();
  }

  getVisibleCanvasRect(): PageRect {
    return this.viewport.getVisibleCanvasRect();
  }

  clearLiveOverlay(): void {
    this.viewport.clearLiveOverlay();
  }

  handleCanvasScroll(): void {
    this.viewport.handleCanvasScroll();
    this.camera.viewChanged();
    this.overlay.scrolled();
    this.recording.scrolled();
    if (!this.overlayMode) this.documentLayer.scheduleImportedLayerRender();
    // The live layer follows the view: the selection is painted again where it now is.
    this.renderSelectionOverlay();
  }

  /** Shows what a press would grab under the pointer, while the select or shape tool waits for one. */
  updateShapeCursor(event: PointerEvent): void {
    const tool = this.settings.tool;
    if ((tool !== 'select' && tool !== 'shape') || this.pointerId !== null) return;
    const sample = this.sampleFromEvent(event);
    const scale = this.viewScale;
    this.els.liveCanvas.style.cursor = hoverCursor(sample, sample.pointerType, this.selection.shape, this.model.page.shapes, scale);
  }

  /** The selected shape (it wins) or imported item, as the overlay draws it. */
  private selectedTarget(): SelectedTarget | null {
    const shape = this.selection.shape;
    if (shape) return { shape };
    const item = this.selection.importItem;
    return item ? { item, groupSize: getImportGroupItems(this.model.page, item).length } : null;
  }

  /** Removes the selected shape or imported item as one undo step (select tool only). */
  deleteSelection(): boolean {
    if (this.settings.tool !== 'select') return false;
    const shape = this.selection.shape;
    const item = shape ? null : this.selection.importItem;
    if (!shape && !item) return false;
    this.input.endGesture('finish');
    this.model.edit((edit) => {
      if (shape) edit.replaceShapes(edit.page.shapes.filter((s) => s !== shape));
      else edit.replaceImports(edit.page.imports.filter((i) => i !== item));
    });
    this.selection.clear();
    this.showToast('已移除所选内容');
    return true;
  }

  /** Screen pixels per page unit. */
  private get viewScale(): number {
    return this.viewport.displayScale * this.viewport.zoom;
  }

  /** Paints the selection on the live layer, or clears it when the tool shows none. */
  renderSelectionOverlay(): void {
    if (!this.viewport.logicalWidth || this.liveStroke.current) return;
    // Runs after every change: with any other tool it only takes away an overlay left behind.
    const tool = this.settings.tool;
    const target = tool === 'select' || tool === 'shape' ? this.selectedTarget() : null;
    const shows = target !== null;
    // Other tools use the live layer for themselves: it is cleared only where an overlay was.
    if (shows || this.overlayShown) this.viewport.clearLiveOverlay();
    this.overlayShown = shows;
    if (!shows) return;
    const view = this.viewport.liveCanvasViewport;
    this.liveContext.save();
    this.liveContext.translate(-view.x, -view.y);
    paintSelectionOverlay(this.liveContext, target, this.viewScale, this.viewport.getVisibleCanvasRect().y);
    this.liveContext.restore();
  }

  handleViewportChange(): void {
    this.viewport.handleViewportChange();
  }

  toggleFocus(): void {
    this.viewport.toggleFocus();
  }

  fullscreenChanged(): void {
    this.viewport.fullscreenChanged();
  }

  pageCount(): number {
    return this.model.state.pages.length;
  }

  activePage(): number {
    return this.model.state.activePage;
  }

  scrollArea(): HTMLElement {
    return this.els.canvasScroll;
  }

  setPaper(style: string): void {
    this.paperView.setPaper(style);
  }

  setPaperColor(key: string): void {
    this.paperView.setPaperColor(key);
  }

  // ---- the facade: import -------------------------------------------------------

  get importing(): boolean {
    return this.importer.importing;
  }

  get selectedImportId(): string | null {
    return this.selection.selectedImportId;
  }

  handleImportFiles(files: File[]): Promise<void> {
    return this.importer.handleImportFiles(files);
  }

  handlePaste(event: ClipboardEvent): void {
    this.importer.handlePaste(event);
  }

  appendImportedBlob(page: PlacedBlob): Promise<number> {
    return this.importer.appendImportedBlob(page);
  }

  getImportStartY(): number {
    return this.importer.getImportStartY();
  }

  setImportStatus(text = ''): void {
    this.importer.setImportStatus(text);
  }

  cancelImport(): void {
    this.importer.cancelImport();
  }

  readonly canvasToBlob = canvasToBlob;
  readonly releaseTemporaryCanvas = releaseTemporaryCanvas;
  readonly decodeImage = decodeImage;
  readonly getImageDimensions = getImageDimensions;

  getImportViewportBounds(): ImportBounds {
    return this.viewport.getVisibleCanvasRect();
  }

  getImportTileSpecs(item: Parameters<typeof getImportTileSpecs>[0], bounds: ImportBounds | null = null, margin = 0) {
    return getImportTileSpecs(item, bounds, margin);
  }

  renderImportedLayer(): void {
    this.documentLayer.renderImportedLayer();
  }

  scheduleImportedLayerRender(): void {
    if (!this.overlayMode) this.documentLayer.scheduleImportedLayerRender();
  }

  clearImportTileCache(): void {
    this.documentLayer.clearImportTileCache();
  }

  recoverFromStaleModule(error: unknown): boolean {
    return this.staleModules.recoverFromStaleModule(error);
  }

  // ---- the facade: export and output folders ------------------------------------

  exportPNG(): Promise<void> {
    return this.pngExport.exportPNG();
  }

  get exporting(): boolean {
    return this.pngExport.exporting;
  }

  get defaultOutputPaths(): Record<OutputKind, string> {
    return this.outputFolders.defaultOutputPaths;
  }

  get outputDirectoryHandles() {
    return this.outputFolders.outputDirectoryHandles;
  }

  refreshDefaultOutputPaths(): Promise<void> {
    return this.outputFolders.refreshDefaultOutputPaths();
  }

  updateOutputPathStatus(): void {
    this.outputFolders.updateOutputPathStatus();
  }

  chooseOutputDirectory(kind: OutputKind): Promise<void> {
    return this.outputFolders.chooseOutputDirectory(kind);
  }

  saveBlobToOutput(kind: OutputKind, blob: Blob, fileName: string, type: string): Promise<SaveAnswer> {
    return this.outputFolders.saveBlobToOutput(kind, blob, fileName, type);
  }

  downloadBlobFallback(blob: Blob, fileName: string): void {
    this.outputFolders.downloadBlobFallback(blob, fileName);
  }

  readonly sanitizeFilename = sanitizeFilename;
  readonly joinOutputPath = joinOutputPath;

  private readonly settingsActions: SettingsActions = {
    refreshStatus: () => {
      this.recording.settings.updateRecordingQualityUI();
      this.recording.settings.updateHardwareEncodingStatus();
      return this.outputFolders.refreshDefaultOutputPaths();
    },
    chooseOutputDirectory: (kind) => this.chooseOutputDirectory(kind),
    checkForUpdates: () => this.checkForUpdates(),
  };

  openSettingsDialog(): void {
    openSettingsDialog(this.settingsActions);
  }

  // ---- the facade: updates -------------------------------------------------------

  readonly compareVersions = compareVersions;

  /** The settings dialog's update button: checks for a newer version, or opens the download it found. */
  checkForUpdates(): Promise<void> {
    const button = document.getElementById('checkUpdateBtn') as HTMLButtonElement;
    return checkForUpdates(this, button, document.getElementById('updateStatus')!);
  }

  // ---- the facade: live overlay ----------------------------------------------------

  get overlayChannelId(): string {
    return this.overlay.publisher?.channelId || this.overlay.channelId;
  }

  get overlaySourceId(): string {
    return this.overlay.sourceId;
  }

  activateOverlayPublisher(): boolean {
    return this.overlay.publisher?.activate() ?? false;
  }

  deactivateOverlayPublisher(options: { quiet?: boolean; reason?: string } = {}): void {
    this.overlay.publisher?.deactivate(options);
  }

  getOverlayUrl(): Promise<string> {
    return this.overlay.getOverlayUrl();
  }

  receiveOverlayMessage(message: unknown): void {
    this.overlay.receiver?.receive(message);
  }

  // ---- the facade: messages ------------------------------------------------------

  showToast(text: string): void {
    this.toast.show(text);
  }

  /** Shows the empty-page hint only while the page has nothing on it. */
  updateUI(): void {
    const page = this.model.page;
    const empty = !this.liveStroke.current && !page.strokes.length && !page.shapes.length && !page.imports.length;
    this.els.emptyHint.hidden = !empty;
  }

  // ---- the facade: recording ---------------------------------------------------------

  /** The camera and microphone as the recording uses them. */
  private recordingMedia(): RecordingMedia {
    return {
      acquireForRecording: () => this.camera.capture.ensureMedia(false, { audio: true, showPreview: this.camera.cameraEnabled }),
      closeCameraByForce: () => {
        this.camera.closeCamera({ force: true });
      },
      handleMediaError: (error) => this.camera.handleMediaError(error),
      cameraPicture: () =>
        this.camera.cameraShown && this.els.cameraPreview.readyState >= HTMLMediaElement.HAVE_CURRENT_DATA
          ? { video: this.els.cameraPreview, frame: this.camera.cameraFrame, shape: this.camera.cameraShape }
          : null,
    };
  }

  get recordingSceneDirty(): boolean {
    return this.recording.surface.recordingSceneDirty;
  }

  set recordingSceneDirty(dirty: boolean) {
    if (dirty) this.recording.surface.markDirty();
    else this.recording.surface.recordingSceneDirty = false;
  }

  toggleRecording(): Promise<void> {
    return this.recording.session.toggleRecording();
  }

  stopRecording(): void {
    this.recording.session.stopRecording();
  }

  /** True from the start of a recording until its file is handled (saved, offered or converted). */
  isRecording(): boolean {
    return this.recording.session.active || this.recording.session.converting;
  }

  get mediaRecorder(): MediaRecorder | null {
    return this.recording.session.mediaRecorder;
  }

  get recordedChunks(): Blob[] | null {
    return this.recording.session.recordedChunks;
  }

  get recordingOutputStream(): MediaStream | null {
    return this.recording.session.recordingOutputStream;
  }

  get recordingStartedAt(): number {
    return this.recording.session.recordingStartedAt;
  }

  get compositeCanvas(): HTMLCanvasElement | null {
    return this.recording.surface.compositeCanvas;
  }

  get recordingSceneCanvas(): HTMLCanvasElement | null {
    return this.recording.surface.recordingSceneCanvas;
  }

  get recordingSceneKey(): string {
    return this.recording.surface.recordingSceneKey;
  }

  renderRecordingFrame(): void {
    this.recording.surface.renderRecordingFrame();
  }

  releaseRecordingSurface(): void {
    this.recording.surface.releaseRecordingSurface();
  }

  resetRecordingUI(): void {
    this.recording.session.resetRecordingUI();
  }

  updateRecordingTime(): void {
    this.recording.session.updateRecordingTime();
  }

  get audioMeterLevel(): number {
    return this.recording.meter.audioMeterLevel;
  }

  get hardwareEncodingEnabled(): boolean {
    return this.hardwareEncoderPreference !== 'software';
  }

  get hardwareEncoderStatus() {
    return this.recording.settings.hardwareEncoderStatus;
  }

  getRecordingProfile() {
    return getRecordingProfile(this.recordingQuality);
  }

  getRecordingMimeCandidates(): string[] {
    return getRecordingMimeCandidates(this.hardwareEncodingEnabled);
  }

  updateRecordingQualityUI(): void {
    this.recording.settings.updateRecordingQualityUI();
  }

  updateHardwareEncodingStatus(): void {
    this.recording.settings.updateHardwareEncodingStatus();
  }

  refreshHardwareEncoderStatus(): Promise<void> {
    return this.recording.settings.refreshHardwareEncoderStatus();
  }

  readonly fitRecordingViewport = fitRecordingViewport;
  readonly getRecordingSceneKey = getRecordingSceneKey;
  readonly drawCameraToRecording = drawCameraToRecording;

  // ---- the facade: camera and microphone -----------------------------------------

  get mediaStream(): MediaStream | null {
    return this.camera.capture.mediaStream;
  }

  /** The microphone tracks a recording records. */
  get liveAudioTracks(): MediaStreamTrack[] {
    return this.camera.capture.liveAudioTracks();
  }

  get selectedCameraId(): string {
    return this.camera.capture.selectedCameraId;
  }

  get selectedMicrophoneId(): string {
    return this.camera.capture.selectedMicrophoneId;
  }

  get cameraRequestId(): number {
    return this.camera.capture.cameraRequestId;
  }

  get cameraEnabled(): boolean {
    return this.camera.cameraEnabled;
  }

  get cameraBusy(): boolean {
    return this.camera.cameraBusy;
  }

  /** Whether the camera picture is on the board (a recording draws it then). */
  get cameraShown(): boolean {
    return this.camera.cameraShown;
  }

  get cameraShape(): CameraShape {
    return this.camera.cameraShape;
  }

  get cameraFrame(): CameraFrame {
    return this.camera.cameraFrame;
  }

  get cameraGesture() {
    return this.camera.cameraGesture;
  }

  get devicePickerSnapshot() {
    return this.camera.devices.devicePickerSnapshot;
  }

  get deviceSwitchPromise(): Promise<void> {
    return this.camera.devices.deviceSwitchPromise;
  }

  get deviceSwitchGeneration(): number {
    return this.camera.devices.deviceSwitchGeneration;
  }

  ensureMedia(force = false, wants: MediaWants = {}): Promise<MediaStream | null> {
    return this.camera.capture.ensureMedia(force, wants);
  }

  bindCameraPreview(show = true): Promise<void> {
    return this.camera.bindCameraPreview(show);
  }

  toggleCamera(): Promise<void> {
    return this.camera.toggleCamera();
  }

  closeCamera(options: { force?: boolean } = {}): boolean {
    return this.camera.closeCamera(options);
  }

  handleMediaError(error: unknown): void {
    this.camera.handleMediaError(error);
  }

  populateMediaDevices(): Promise<void> {
    return this.camera.devices.populateMediaDevices();
  }

  openMediaDevicePicker(): Promise<void> {
    return this.camera.devices.openMediaDevicePicker();
  }

  previewMediaDeviceSelection(): Promise<void> {
    return this.camera.devices.previewMediaDeviceSelection();
  }

  switchMediaDevices(cameraId: string, microphoneId: string, options: { announce?: boolean } = {}): Promise<void> {
    return this.camera.devices.switchMediaDevices(cameraId, microphoneId, options);
  }

  confirmMediaDeviceSelection(): Promise<void> {
    return this.camera.devices.confirmMediaDeviceSelection();
  }

  cancelMediaDeviceSelection(): Promise<void> {
    return this.camera.devices.cancelMediaDeviceSelection();
  }

  setCameraShape(shape: string): void {
    this.camera.setCameraShape(shape);
  }

  applyCameraFrame(): void {
    this.camera.applyCameraFrame();
  }

  beginCameraGesture(event: PointerEvent, mode: CameraGestureMode): void {
    this.camera.beginCameraGesture(event, mode);
  }

  moveCameraGesture(event: PointerEvent): void {
    this.camera.moveCameraGesture(event);
  }

  endCameraGesture(): void {
    this.camera.endCameraGesture();
  }
}
