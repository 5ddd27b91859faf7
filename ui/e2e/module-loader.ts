// Stands in for the board's entry on the module page (see module-page.ts): the
// board's styles, and a way for a test to import any page module by its
// served path. A file of its own, since the page's policy runs no inline script.
import '../src/styles.css';

window.quillexImport = (path: string) => import(/* @vite-ignore */ path);
