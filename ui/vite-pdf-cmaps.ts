// pdf.js's character maps next to the built page. A PDF that names a CJK
// encoding without embedding its font (common in Chinese documents) needs
// them, or its text is rendered as nothing.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Plugin } from 'vite';

/** Where the maps are served, relative to the page. */
export const PDF_CMAP_FOLDER = 'pdf-cmaps';

const SOURCE = fileURLToPath(new URL('./node_modules/pdfjs-dist/cmaps/', import.meta.url));

export function pdfCharacterMaps(): Plugin {
  return {
    name: 'quillex-pdf-cmaps',
    // The development server answers them from the package itself.
    configureServer(server) {
      server.middlewares.use(`/${PDF_CMAP_FOLDER}/`, (request, response, next) => {
        const name = decodeURIComponent((request.url ?? '').split('?')[0].replace(/^\//, ''));
        if (!/^[\w.-]+\.bcmap$/.test(name)) return next();
        try {
          response.setHeader('Content-Type', 'application/octet-stream');
          response.end(readFileSync(join(SOURCE, name)));
        } catch {
          next();
        }
      });
    },
    generateBundle() {
      for (const name of readdirSync(SOURCE)) {
        if (!name.endsWith('.bcmap')) continue;
        this.emitFile({ type: 'asset', fileName: `${PDF_CMAP_FOLDER}/${name}`, source: readFileSync(join(SOURCE, name)) });
      }
    },
  };
}
