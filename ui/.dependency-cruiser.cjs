// Import rules of the page's source, checked by `npm run depcheck` (part of
// `make test`). Type-only imports count: they tie modules together as much as
// any other import does.

// The composition root wires every part of the board together; only the
// entry point may reach it.
const COMPOSITION_ROOT = '^src/app/quillex-app\\.ts$';

/** @type {import('dependency-cruiser').IConfiguration} */
module.exports = {
  forbidden: [
    {
      name: 'no-circular',
      severity: 'error',
      comment: 'A cycle makes the modules in it one module: none can be read, tested or loaded without the others.',
      from: { path: '^src/' },
      to: { circular: true },
    },
    {
      name: 'model-and-ink-stand-alone',
      severity: 'error',
      comment:
        'Board records and ink geometry are plain data and functions; they must not depend on the views, ' +
        'tools, input, shell, store, import, output or the app that use them.',
      from: { path: '^src/(model|ink)/' },
      to: { path: '^src/(board|view|tools|input|shell|store|core|import|output|app)/' },
    },
    {
      name: 'layers-point-down',
      severity: 'error',
      comment:
        'Dependencies point down: store and board views sit on the model, tools on those, input and the shell ' +
        'on the tools. A module that reaches up ties a lower layer to what is built on it.',
      from: { path: '^src/(store|board)/' },
      to: { path: '^src/(tools|input|shell|import|output|app)/' },
    },
    {
      name: 'tools-below-input-and-shell',
      severity: 'error',
      comment:
        'A tool works for whoever feeds it pointer samples; it knows neither the pointer path, the shell, ' +
        'the import pipeline nor export and output.',
      from: { path: '^src/tools/' },
      to: { path: '^src/(input|shell|import|output|app)/' },
    },
    {
      name: 'composition-root-only-from-main',
      severity: 'error',
      comment: 'Modules receive what they need from the composition root; only src/main.ts creates it.',
      from: { path: '^src/', pathNot: '^src/main\\.ts$' },
      to: { path: COMPOSITION_ROOT },
    },
  ],
  options: {
    doNotFollow: { path: 'node_modules' },
    // Keeps `import type` visible: the TypeScript compiler would drop it.
    tsPreCompilationDeps: true,
    tsConfig: { fileName: 'tsconfig.json' },
    enhancedResolveOptions: { extensions: ['.ts', '.js'] },
  },
};
