// Encodes page rasters off the page's thread. A 2380 × 3368 page takes a few
// hundred milliseconds to encode as PNG, and Chromium runs the encoding of
// canvas.toBlob in idle time on the page's thread: during an import there is
// little idle time, so pages waited behind each other and the pen waited
// behind them.

interface EncodeRequest {
  id: number;
  bitmap: ImageBitmap;
  type: string;
}

interface WorkerScope {
  postMessage(message: { id: number; blob?: Blob; error?: string }): void;
  addEventListener(type: 'message', listener: (event: MessageEvent<EncodeRequest>) => void): void;
}

const scope = self as unknown as WorkerScope;

scope.addEventListener('message', (event) => {
  const { id, bitmap, type } = event.data;
  void (async () => {
    try {
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext('2d');
      if (!context) throw new Error('no 2D context in the encoder');
      context.drawImage(bitmap, 0, 0);
      bitmap.close();
      const blob = await canvas.convertToBlob({ type });
      canvas.width = 1;
      canvas.height = 1;
      scope.postMessage({ id, blob });
    } catch (error) {
      bitmap.close();
      scope.postMessage({ id, error: error instanceof Error ? error.message : String(error) });
    }
  })();
});
