// pdf.js's worker with the board's message limit (see message-limit.ts).
// pdf.js looks its port's postMessage up at every message, so the limit
// holds for everything sent once this has run, which is before any page is
// asked for.
import 'pdfjs-dist/legacy/build/pdf.worker.min.mjs';
import { limitWorkerMessages } from './message-limit';

limitWorkerMessages();
