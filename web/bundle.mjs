// Makes the page's one script: the page code with the worker's whole
// source in a string, the WebAssembly module in base64 inside it. A
// worker made from a Blob of that string needs no fetch, which Chromium
// refuses on file:// pages.
//
//   node bundle.mjs OUT PAGE_JS MODULE_JS MODULE_WASM WORKER_JS
import { readFileSync, writeFileSync } from 'node:fs';

const [out, page, moduleJs, moduleWasm, worker] = process.argv.slice(2);
const wasm = readFileSync(moduleWasm).toString('base64');
const workerSource = [
  `const moduleBytes = Uint8Array.from(atob('${wasm}'), (c) => c.charCodeAt(0));`,
  readFileSync(moduleJs, 'utf8'),
  readFileSync(worker, 'utf8'),
].join('\n');
const pageSource = readFileSync(page, 'utf8');
writeFileSync(out, `'use strict';\nconst workerSource = ${JSON.stringify(workerSource)};\n${pageSource}`);
