// The camera picture over the board: the camera button, the preview in its
// movable, resizable, shaped frame, closing, and the device popover's
// controls. The capture itself is `MediaCapture`; the popover's logic is
// `DevicePicker`; the frame's arithmetic is in camera-frame.
import {
  CAMERA_SHAPES,
  CAMERA_SHAPE_CLASSES,
  INITIAL_CAMERA_FRAME,
  draggedCameraFrame,
  frameForShape,
  placeCameraFrame,
  resolveCameraOverlayLayout,
  type CameraFrame,
  type CameraGesture,
  type CameraGestureMode,
  type CameraShape,
  type VisibleArea,
} from './camera-frame';
import { DevicePicker } from './device-picker';
import { DomDevicePopoverView, type DevicePopoverElements } from './device-popover-view';
import { MediaCapture, type MediaIds } from './media-capture';
import { mediaErrorMessage } from './media-errors';
import { browserCapturePlatform, listBrowserDevices, onDeviceListChange } from './browser-media';

export interface CameraElements extends DevicePopoverElements {
  boardArea: HTMLElement;
  cameraBtn: HTMLButtonElement;
  cameraShapes: HTMLElement;
  cameraOverlay: HTMLElement;
  cameraPreview: HTMLVideoElement;
  cameraDrag: HTMLElement;
  cameraCloseBtn: HTMLButtonElement;
  cameraResize: HTMLElement;
}

/** What the camera needs of the board around it. */
export interface CameraHost {
  els: CameraElements;
  /** The visible part of the page, in page units. */
  visibleRect(): VisibleArea;
  /** Screen pixels per page unit (display scale × zoom); 0 before the page has a layout. */
  visualScale(): number;
  /** The page's on-screen top-left minus the board area's, in pixels. */
  paperOffset(): { x: number; y: number };
  /** The devices stored with the board. */
  mediaDevices(): MediaIds;
  /** Stores the chosen devices with the board. */
  setMediaDevices(devices: MediaIds): void;
  scheduleSave(): void;
  showToast(text: string): void;
  isRecording(): boolean;
}

const CAMERA_ON = '开启人像';
const CAMERA_OFF = '关闭人像';
const OPENING = '正在开启…';
const CLOSING = '正在关闭…';
const READY = '人像已就绪';
const STOP_RECORDING_FIRST = '请先停止录制';
/** How long the preview may take to show its first picture before it is played anyway. */
const PREVIEW_WAIT_MS = 1200;

const isCameraShape = (value: unknown): value is CameraShape => CAMERA_SHAPES.includes(value as CameraShape);

/** Completes once the video has a picture, or after `ms`. */
function videoHasData(video: HTMLVideoElement, ms: number): Promise<void> {
  if (video.readyState >= HTMLMediaElement.HAVE_CURRENT_DATA) return Promise.resolve();
  return new Promise((done) => {
    const finish = () => {
      clearTimeout(timer);
      video.removeEventListener('loadeddata', finish);
      done();
    };
    const timer = setTimeout(finish, ms);
    video.addEventListener('loadeddata', finish);
  });
}

export class CameraController {
  readonly capture: MediaCapture;
  readonly devices: DevicePicker;
  /** The user has the camera switched on: a recording includes it. */
  cameraEnabled = false;
  /** A camera toggle is under way. */
  cameraBusy = false;
  cameraShape: CameraShape = 'rect';
  cameraFrame: CameraFrame = { ...INITIAL_CAMERA_FRAME };
  cameraGesture: (CameraGesture & { pointerId: number }) | null = null;

  constructor(private readonly host: CameraHost) {
    this.capture = new MediaCapture({
      platform: browserCapturePlatform,
      bindPreview: (show) => this.bindCameraPreview(show),
      storeDevices: (ids) => host.setMediaDevices(ids),
      showToast: (text) => host.showToast(text),
      isRecording: () => host.isRecording(),
    });
    this.capture.useDevices(host.mediaDevices());
    this.devices = new DevicePicker({
      view: new DomDevicePopoverView(host.els),
      capture: this.capture,
      listDevices: listBrowserDevices,
      isRecording: () => host.isRecording(),
      cameraShown: () => this.cameraShown,
      closeCamera: () => this.closeCamera(),
      enableCamera: () => {
        this.cameraEnabled = true;
      },
      scheduleSave: () => host.scheduleSave(),
      showToast: (text) => host.showToast(text),
      handleMediaError: (error) => this.handleMediaError(error),
    });
  }

  /** Whether the camera picture is on the board. */
  get cameraShown(): boolean {
    return !this.host.els.cameraOverlay.hidden;
  }

  bind(): void {
    const els = this.host.els;
    els.cameraBtn.addEventListener('click', () => void this.toggleCamera());
    els.cameraCloseBtn.addEventListener('click', () => this.closeCamera());
    els.mediaDeviceBtn.addEventListener('click', () => void this.devices.openMediaDevicePicker());
    for (const select of [els.cameraDeviceSelect, els.microphoneDeviceSelect]) {
      select.addEventListener('change', () => void this.devices.previewMediaDeviceSelection());
    }
    els.cancelMediaDeviceBtn.addEventListener('click', () => void this.devices.cancelMediaDeviceSelection());
    els.confirmMediaDeviceBtn.addEventListener('click', () => void this.devices.confirmMediaDeviceSelection());
    els.cameraShapes.addEventListener('click', (event) => {
      const button = (event.target as Element).closest<HTMLElement>('[data-camera-shape]');
      if (button) this.setCameraShape(button.dataset.cameraShape ?? '');
    });
    els.cameraDrag.addEventListener('pointerdown', (event) => this.beginCameraGesture(event, 'move'));
    els.cameraResize.addEventListener('pointerdown', (event) => this.beginCameraGesture(event, 'resize'));
    // A press anywhere but the popover and its button undoes a choice not confirmed.
    document.addEventListener('pointerdown', (event) => {
      const target = event.target as Node;
      if (this.devices.isOpen && !els.mediaDevicePopover.contains(target) && !els.mediaDeviceBtn.contains(target)) {
        void this.devices.cancelMediaDeviceSelection();
      }
    }, true);
    onDeviceListChange(() => this.devices.refreshIfOpen());
    // The sheet eases into a new zoom; once it is still, the picture takes its final place.
    els.boardArea.addEventListener('transitionend', (event) => {
      if (!els.cameraOverlay.contains(event.target as Node)) this.viewChanged();
    });
  }

  /** Another board is in memory: its devices become the chosen ones. */
  useBoardDevices(): void {
    this.capture.useDevices(this.host.mediaDevices());
  }

  /** The page scrolled or was laid out again: the picture keeps its place on screen. */
  viewChanged(): void {
    if (this.cameraShown) this.applyCameraFrame();
  }

  /** Shows the preview with the current stream (or hides it); completes once it plays. */
  async bindCameraPreview(show = true): Promise<void> {
    const { cameraPreview: preview, cameraOverlay: overlay, cameraShapes: shapes, cameraBtn: button } = this.host.els;
    preview.autoplay = true;
    preview.muted = true;
    preview.playsInline = true;
    const stream = this.capture.mediaStream;
    if (!show || !stream) {
      this.detachPreview();
      overlay.hidden = true;
      shapes.hidden = true;
      button.textContent = CAMERA_ON;
      return;
    }
    if (preview.srcObject !== stream) preview.srcObject = stream;
    overlay.hidden = false;
    shapes.hidden = false;
    this.applyCameraFrame();
    await videoHasData(preview, PREVIEW_WAIT_MS);
    // Closed or replaced while it waited: the newer state stands.
    if (preview.srcObject !== stream || overlay.hidden) return;
    await preview.play().catch(() => undefined);
    if (preview.srcObject !== stream || overlay.hidden) return;
    button.textContent = CAMERA_OFF;
    this.applyCameraFrame();
  }

  /** The camera button: switches the picture on, or off. */
  async toggleCamera(): Promise<void> {
    if (this.cameraBusy) return;
    this.cameraBusy = true;
    const button = this.host.els.cameraBtn;
    button.disabled = true;
    button.textContent = this.cameraShown ? CLOSING : OPENING;
    try {
      if (this.capture.mediaStream?.active && this.cameraShown) {
        this.closeCamera();
      } else {
        const stream = await this.capture.ensureMedia(false, { audio: false, showPreview: true });
        if (stream && this.cameraShown) {
          this.cameraEnabled = true;
          this.host.showToast(READY);
        }
      }
    } catch (error) {
      this.handleMediaError(error);
    } finally {
      this.cameraBusy = false;
      button.disabled = false;
      button.textContent = this.cameraShown ? CAMERA_OFF : CAMERA_ON;
    }
  }

  /**
   * Takes the picture off the board. Refused during a recording unless
   * forced (the recording itself ends so). Without force the tracks are only
   * switched off, so switching the camera on again asks for no permission.
   */
  closeCamera({ force = false }: { force?: boolean } = {}): boolean {
    if (!force && this.host.isRecording()) {
      this.host.showToast(STOP_RECORDING_FIRST);
      return false;
    }
    this.capture.release(force);
    this.cameraEnabled = false;
    this.endCameraGesture();
    this.detachPreview();
    const els = this.host.els;
    els.cameraOverlay.hidden = true;
    els.cameraShapes.hidden = true;
    this.devices.hide();
    els.cameraBtn.textContent = CAMERA_ON;
    return true;
  }

  handleMediaError(error: unknown): void {
    this.host.showToast(mediaErrorMessage(error));
  }

  setCameraShape(shape: string): void {
    if (!isCameraShape(shape)) return;
    this.cameraShape = shape;
    this.cameraFrame = frameForShape(this.cameraFrame, shape);
    const els = this.host.els;
    for (const name of CAMERA_SHAPES) els.cameraOverlay.classList.toggle(CAMERA_SHAPE_CLASSES[name], name === shape);
    for (const button of els.cameraShapes.querySelectorAll<HTMLElement>('[data-camera-shape]')) {
      const active = button.dataset.cameraShape === shape;
      button.classList.toggle('active', active);
      button.setAttribute('aria-pressed', String(active));
    }
    this.applyCameraFrame();
  }

  /** Holds the frame to its limits in the visible area and puts the overlay there on screen. */
  applyCameraFrame(): void {
    const scale = this.host.visualScale();
    if (!(scale > 0)) return;
    const visible = this.host.visibleRect();
    const frame = placeCameraFrame(this.cameraFrame, this.cameraShape, visible);
    this.cameraFrame = frame;
    const offset = this.host.paperOffset();
    const box = resolveCameraOverlayLayout({ frame, crop: visible, paperOffsetX: offset.x, paperOffsetY: offset.y, visualScale: scale });
    const style = this.host.els.cameraOverlay.style;
    style.left = `${box.left}px`;
    style.top = `${box.top}px`;
    style.width = `${box.width}px`;
    style.height = `${box.height}px`;
  }

  /** A press on the drag bar or the resize handle; the board never sees it. */
  beginCameraGesture(event: PointerEvent, mode: CameraGestureMode): void {
    event.preventDefault();
    event.stopPropagation();
    if (this.cameraGesture) return;
    this.cameraGesture = { mode, startX: event.clientX, startY: event.clientY, frame: { ...this.cameraFrame }, pointerId: event.pointerId };
    // Captured, the pointer's moves come here even over the board, which therefore draws nothing.
    try {
      (event.currentTarget as Element | null)?.setPointerCapture(event.pointerId);
    } catch {
      // A pointer already gone: the document listeners still end the gesture.
    }
    this.host.els.cameraOverlay.classList.add('dragging');
    document.addEventListener('pointermove', this.onGestureMove, true);
    document.addEventListener('pointerup', this.onGestureEnd, true);
    document.addEventListener('pointercancel', this.onGestureEnd, true);
  }

  moveCameraGesture(event: PointerEvent): void {
    const gesture = this.cameraGesture;
    if (!gesture || event.pointerId !== gesture.pointerId) return;
    event.preventDefault();
    this.cameraFrame = draggedCameraFrame(gesture, this.cameraShape, { x: event.clientX, y: event.clientY }, this.host.visualScale());
    this.applyCameraFrame();
  }

  endCameraGesture(): void {
    if (!this.cameraGesture) return;
    this.cameraGesture = null;
    this.host.els.cameraOverlay.classList.remove('dragging');
    document.removeEventListener('pointermove', this.onGestureMove, true);
    document.removeEventListener('pointerup', this.onGestureEnd, true);
    document.removeEventListener('pointercancel', this.onGestureEnd, true);
  }

  private readonly onGestureMove = (event: PointerEvent) => this.moveCameraGesture(event);
  private readonly onGestureEnd = () => this.endCameraGesture();

  private detachPreview(): void {
    const preview = this.host.els.cameraPreview;
    preview.pause();
    preview.srcObject = null;
  }
}
