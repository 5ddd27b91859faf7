// The (hidden) input monitor: which device writes and with what pressure,
// refreshed at most every 40 ms.
const MONITOR_INTERVAL_MS = 40;

export class InputMonitor {
  private lastUpdate = 0;

  constructor(
    private readonly deviceLabel: HTMLElement,
    private readonly pressureLabel: HTMLElement,
    private readonly pressureEnabled: () => boolean,
  ) {}

  update(event: PointerEvent): void {
    const now = performance.now();
    if (now - this.lastUpdate < MONITOR_INTERVAL_MS) return;
    this.lastUpdate = now;
    const type = event.pointerType;
    this.deviceLabel.textContent = type === 'pen' ? '触控笔 · 原始采样' : type === 'touch' ? '触控输入' : '鼠标 · 速度模拟';
    this.pressureLabel.textContent = !this.pressureEnabled()
      ? '已关闭'
      : type === 'pen' && event.pressure > 0
        ? `压力 ${Math.round(event.pressure * 100)}%`
        : '速度模拟';
  }
}
