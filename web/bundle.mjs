// Makes the page's one script: the page code, with the WebAssembly module
// in base64 and the worker's whole source in a string in front of it. A
// worker made from a Blob of that string needs no fetch, which Chromium
// refuses on file:// pages; the page compiles the module once and hands it
// to each run's worker.
//
//   node bundle.mjs OUT PAGE_JS MODULE_JS MODULE_WASM WORKER_JS
import { readFileSync, writeFileSync } from 'node:fs';

const [out, page, moduleJs, moduleWasm, worker] = process.argv.slice(2);
const wasm = readFileSync(moduleWasm).toString('base64');
const workerSource = [readFileSync(moduleJs, 'utf8'), readFileSync(worker, 'utf8')].join('\n');
const pageSource = readFileSync(page, 'utf8');
writeFileSync(
  out,
  `'use strict';\nconst moduleBase64 = '${wasm}';\nconst workerSource = ${JSON.stringify(workerSource)};\n${pageSource}`,
);
