// The page: starts a run for the chosen or dropped file, shows what the
// run prints, and offers the VEXA.NEW it wrote. The run itself is a worker
// made from workerSource, which the build puts in front of this code.
const workerUrl = URL.createObjectURL(new Blob([workerSource], { type: 'text/javascript' }));

const picker = document.getElementById('country-file');
const dropZone = document.getElementById('drop-zone');
const againButton = document.getElementById('convert');
const download = document.getElementById('download');
const progress = document.getElementById('progress');
const consoleBox = document.getElementById('console');
const status = document.getElementById('status');
const runSection = document.getElementById('run');

let chosenFile = null;
let worker = null;

function offerTarget(blob) {
  if (download.href) URL.revokeObjectURL(download.href);
  download.removeAttribute('href');
  download.hidden = blob === null;
  if (blob !== null) download.href = URL.createObjectURL(blob);
}

// A new run ends the one before: like a second start of the program, it
// begins from a clear console and without the last result.
function convert(file) {
  if (worker !== null) worker.terminate();
  offerTarget(null);
  consoleBox.value = '';
  status.textContent = file === null ? '' : `Converting ${file.name}...`;
  progress.value = 0;
  progress.hidden = file === null;
  runSection.dataset.run = 'running';

  const run = new Worker(workerUrl);
  worker = run;
  let written = null;
  let target = null;
  const lines = [];
  let passes = 0;
  let passStart = 0;
  let fileSize = 0;
  const show = (line) => {
    lines.push(line);
    consoleBox.value += `${line}\n`;
  };
  // A screen reader hears the outcome: the download, or why there is none.
  const end = (text = target === null ? lines.slice(1).join(' ') : 'VEXA.NEW is ready to download.') => {
    run.terminate();
    if (worker === run) worker = null;
    progress.hidden = true;
    offerTarget(target);
    status.textContent = text;
    runSection.dataset.run = 'ended';
  };

  run.onmessage = ({ data: message }) => {
    switch (message.kind) {
      case 'clear':
        lines.length = 0;
        consoleBox.value = '';
        break;
      case 'line':
        show(message.text);
        break;
      case 'open':
        // The run reads the file twice: the check, then the conversion.
        fileSize = message.size;
        passes += 1;
        passStart = passes > 1 ? 0.5 : 0;
        break;
      case 'read':
        if (fileSize > 0) progress.value = passStart + (0.5 * message.offset) / fileSize;
        break;
      case 'create':
        written = new Blob([]);
        break;
      case 'write':
        // A Blob of Blobs copies nothing, and the browser may keep the
        // parts out of the page's memory.
        written = new Blob([written, message.bytes]);
        break;
      case 'close':
        target = new Blob([written], { type: 'application/octet-stream' });
        break;
      case 'end':
        end();
        break;
    }
  };
  run.onerror = (event) => {
    event.preventDefault();
    target = null;
    end(`The conversion stopped: ${event.message || 'the browser ended it'}.`);
  };
  run.postMessage({ countryFile: file });
}

picker.addEventListener('change', () => {
  chosenFile = picker.files.length > 0 ? picker.files[0] : null;
  convert(chosenFile);
});

againButton.addEventListener('click', () => convert(chosenFile));

dropZone.addEventListener('dragover', (event) => {
  event.preventDefault();
  event.dataTransfer.dropEffect = 'copy';
  dropZone.classList.add('dragging');
});
dropZone.addEventListener('dragleave', () => dropZone.classList.remove('dragging'));
dropZone.addEventListener('drop', (event) => {
  event.preventDefault();
  dropZone.classList.remove('dragging');
  if (event.dataTransfer.files.length === 0) return;
  chosenFile = event.dataTransfer.files[0];
  convert(chosenFile);
});

// A file dropped beside the zone would make the browser open it instead.
window.addEventListener('dragover', (event) => event.preventDefault());
window.addEventListener('drop', (event) => event.preventDefault());
