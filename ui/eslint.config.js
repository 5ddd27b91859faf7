// Lint rules of the page, checked by `npm run lint`.
// A small set that catches faults the type checker lets through — a promise
// whose failure nobody sees, a value computed and dropped, an `any` that
// switches typing off — rather than a style guide.
import { defineConfig } from 'eslint/config';
import tseslint from 'typescript-eslint';

export default defineConfig(
  { ignores: ['dist/', 'node_modules/'] },
  {
    files: ['**/*.{ts,mts,cts,js,mjs,cjs}'],
    languageOptions: {
      parser: tseslint.parser,
      parserOptions: {
        // Every .ts file is in tsconfig.json; the few plain scripts outside it
        // (this file, the import rules, the service worker) are read with the
        // same compiler options, so the type-aware rules see them too. Any
        // other file outside tsconfig.json fails the lint instead of going
        // unchecked.
        projectService: { allowDefaultProject: ['*.js', '*.mjs', '*.cjs', 'public/*.js'] },
        tsconfigRootDir: import.meta.dirname,
      },
    },
    linterOptions: { reportUnusedDisableDirectives: 'error' },
    plugins: { '@typescript-eslint': tseslint.plugin },
    rules: {
      // A promise nobody awaits loses its failure: await it, catch it, or
      // mark a deliberate fire-and-forget with `void`.
      '@typescript-eslint/no-floating-promises': 'error',
      '@typescript-eslint/no-misused-promises': 'error',
      '@typescript-eslint/await-thenable': 'error',
      // A thrown string or plain object carries no stack to find the fault by.
      '@typescript-eslint/only-throw-error': 'error',
      'no-unused-vars': 'off',
      '@typescript-eslint/no-unused-vars': [
        'error',
        {
          args: 'after-used',
          argsIgnorePattern: '^_',
          varsIgnorePattern: '^_',
          caughtErrors: 'all',
          caughtErrorsIgnorePattern: '^_',
          destructuredArrayIgnorePattern: '^_',
          ignoreRestSiblings: true,
        },
      ],
      'no-unused-expressions': 'off',
      '@typescript-eslint/no-unused-expressions': 'error',
      // The engine's memory layer reads typed arrays, not untyped values, so
      // no file needs an exception.
      '@typescript-eslint/no-explicit-any': 'error',
    },
  },
);
