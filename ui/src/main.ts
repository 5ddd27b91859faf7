// Start-up of the page: load the ink engine, then create the one
// application object. Tests reach it as window.quillexApp.
import './styles.css';
import './recording.css';
import { initInkEngine } from './ink/engine';
import { QuillexApp } from './app/quillex-app';

declare global {
  interface Window {
    quillexApp?: QuillexApp;
  }
}

async function start(): Promise<void> {
  await initInkEngine();
  const app = new QuillexApp(document);
  window.quillexApp = app;
  app.start();
  document.documentElement.dataset.engine = 'ready';
}

start().catch((error: unknown) => {
  console.error('Whiteboard failed to start', error);
  document.documentElement.dataset.engine = 'failed';
});
