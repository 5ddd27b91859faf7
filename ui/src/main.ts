// Start-up of the page. The board itself arrives with the next pieces; for
// now the page loads the ink engine and shows that it draws.
import { initInkEngine } from './ink/engine';

async function start(): Promise<void> {
  await initInkEngine();
  document.documentElement.dataset.engine = 'ready';
}

start().catch((error: unknown) => {
  console.error('Ink engine failed to load', error);
  document.documentElement.dataset.engine = 'failed';
});
