// The page: starts a run for the chosen or dropped file, shows what the
// run prints and how it ended, and offers the VEXA.NEW it wrote. The run
// itself is a worker made from workerSource, and the module it runs is
// moduleBase64; the build puts both in front of this code.
const picker = document.getElementById('country-file');
const againButton = document.getElementById('convert');
const foldButton = document.getElementById('convert-folded');
const downloadButton = document.getElementById('download');
const copyButton = document.getElementById('copy-console');
const copyNote = document.getElementById('copy-note');
const progress = document.getElementById('progress');
const consoleBox = document.getElementById('console');
const fileInfo = document.getElementById('file-info');
const fileNote = document.getElementById('file-note');
const outcome = document.getElementById('outcome');
const outcomeMark = document.getElementById('outcome-mark');
const outcomeWord = document.getElementById('outcome-word');
const summary = document.getElementById('summary');
const reason = document.getElementById('reason');
const renameNote = document.getElementById('rename-note');
const runSection = document.getElementById('run');

// The mark and word of each outcome: never colour alone.
const outcomes = {
  idle: ['', ''],
  running: ['\u2026', 'Converting'],
  ready: ['\u2713', 'Done'],
  missing: ['!', 'No file'],
  refused: ['\u2717', 'Refused'],
  error: ['\u2717', 'Error'],
  stopped: ['\u2717', 'Stopped'],
  'cannot-run': ['\u2717', 'Cannot run'],
};

function showOutcome(kind, text, errorLines = []) {
  outcome.dataset.outcome = kind;
  [outcomeMark.textContent, outcomeWord.textContent] = outcomes[kind];
  summary.textContent = text;
  reason.textContent = errorLines.join('\n');
  reason.hidden = errorLines.length === 0;
  renameNote.hidden = kind !== 'ready';
}

const number = (n) => n.toLocaleString('en-US');
const twoDigits = (n) => String(n).padStart(2, '0');

// Dated as the program dates it in the console: the local day.
function dayOf(time) {
  const date = new Date(time);
  return `${twoDigits(date.getDate())}.${twoDigits(date.getMonth() + 1)}.${date.getFullYear()}`;
}

function describeFile(file) {
  if (file === null) return 'No file chosen.';
  const date = Number.isFinite(file.lastModified) ? `, modified ${dayOf(file.lastModified)}` : '';
  return `${file.name}: ${number(file.size)} bytes${date}`;
}

// What the run's end means, in plain words, from what it printed: the
// console's texts are fixed, so they are what tells the outcomes apart.
function outcomeOf(file, lines, errorLines, target) {
  const name = file === null ? 'CTY.DAT' : file.name;
  const text = lines.join('\n');
  if (target !== null) {
    const count = /Conversion ready -> +VEXA\.NEW +(\d+) prefix/.exec(text);
    const date = /Date stamp of original CTY\.DAT - +(\S+)/.exec(text);
    if (count === null || date === null) return ['ready', 'VEXA.NEW is ready.'];
    const n = Number(count[1]);
    return ['ready', `VEXA.NEW is ready: ${number(n)} prefix${n === 1 ? '' : 'es'} from ${name}, dated ${date[1]}.`];
  }
  if (lines.includes('CTY.DAT missing!')) {
    return ['missing', 'No country file is chosen: choose CTY.DAT to convert it.'];
  }
  const refused = /First error indicated at line nr (\d+)/.exec(text);
  if (refused !== null) {
    return ['refused', `${name} is not a country file this converter takes: it goes wrong at line ${refused[1]}. Nothing was written.`];
  }
  const failed = errorLines.map((line) => /^Runtime error (\d+) at (\w+) /.exec(line)).find(Boolean);
  if (failed) {
    const [, code, step] = failed;
    if (step === 'read' && code === '002') {
      return ['error', `${name} could not be read: it was moved or deleted after it was chosen. Choose it again.`];
    }
    if (step === 'read') {
      return ['error', `${name} could not be read: it may have been changed, moved or deleted since it was chosen. Choose it again.`];
    }
    return ['error', `The conversion of ${name} failed; nothing was written.`];
  }
  return ['stopped', 'The conversion stopped without a result.'];
}

// A browser without WebAssembly cannot run the converter at all; one that
// has it compiles the module once, for every run's worker.
const compiled =
  typeof WebAssembly === 'object'
    ? WebAssembly.compile(Uint8Array.from(atob(moduleBase64), (c) => c.charCodeAt(0)))
    : null;
const workerUrl = URL.createObjectURL(new Blob([workerSource], { type: 'text/javascript' }));

let chosenFile = null;
let foldChosen = false;  // the last run's, which "Convert again" repeats
let worker = null;
let runs = 0;
let targetUrl = null;

function offerTarget(blob) {
  if (targetUrl !== null) URL.revokeObjectURL(targetUrl);
  targetUrl = blob === null ? null : URL.createObjectURL(blob);
  downloadButton.hidden = blob === null;
}

downloadButton.addEventListener('click', () => {
  if (targetUrl === null) return;
  const link = document.createElement('a');
  link.href = targetUrl;
  link.download = 'VEXA.NEW';
  document.body.append(link);
  link.click();
  link.remove();
});

copyButton.addEventListener('click', async () => {
  copyNote.textContent = '';
  try {
    await navigator.clipboard.writeText(consoleBox.value);
    copyNote.textContent = 'Console copied.';
  } catch {
    // No clipboard for this page (some browsers keep it from file://
    // pages): the text is selected for the user's own copy.
    consoleBox.focus();
    consoleBox.select();
    copyNote.textContent = 'The console is selected: copy it with Ctrl+C.';
  }
});

// The console box as tall as what it shows, so that nothing hides in it.
function fitConsole() {
  consoleBox.style.height = '';
  if (consoleBox.scrollHeight > consoleBox.clientHeight) {
    consoleBox.style.height = `${consoleBox.scrollHeight + consoleBox.offsetHeight - consoleBox.clientHeight}px`;
  }
}

// A phone turned, a window resized: the lines wrap anew.
window.addEventListener('resize', fitConsole);

// A new run ends the one before: like a second start of the program, it
// begins from a clear console and without the last result.
function convert(file, fold = false) {
  const thisRun = ++runs;
  foldChosen = fold;
  foldButton.hidden = true;
  if (worker !== null) worker.terminate();
  worker = null;
  offerTarget(null);
  consoleBox.value = '';
  fitConsole();
  copyButton.disabled = true;
  copyNote.textContent = '';
  fileInfo.textContent = describeFile(file);
  againButton.disabled = file === null;
  progress.value = 0;
  runSection.dataset.run = 'running';
  showOutcome('running', file === null ? '' : `${file.name}...`);

  let run = null;
  let written = null;
  let target = null;
  const lines = [];
  const errorLines = [];
  let passes = 0;
  let passStart = 0;
  let fileSize = 0;
  const show = (line, error) => {
    (error ? errorLines : lines).push(line);
    consoleBox.value += `${line}\n`;
  };
  const end = (kind, text) => {
    if (run !== null) run.terminate();
    if (worker === run) worker = null;
    if (text === undefined) [kind, text] = outcomeOf(file, lines, errorLines, target);
    else target = null;
    offerTarget(target);
    showOutcome(kind, text, errorLines);
    // The program points at --fold where it would help; so does the page.
    foldButton.hidden = !(kind === 'refused' && !fold && errorLines.some((line) => line.startsWith('ctyconv --fold ')));
    fitConsole();
    copyButton.disabled = consoleBox.value === '';
    runSection.dataset.run = 'ended';
  };

  const onMessage = ({ data: message }) => {
    switch (message.kind) {
      case 'clear':
        lines.length = 0;
        errorLines.length = 0;
        consoleBox.value = '';
        break;
      case 'line':
        show(message.text, message.error);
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
      case 'failed':
        end('stopped', `The conversion could not start: ${message.text}.`);
        break;
      case 'end':
        end();
        break;
    }
  };

  compiled.then(
    (module) => {
      // A run started meanwhile has taken over.
      if (thisRun !== runs) return;
      run = new Worker(workerUrl);
      worker = run;
      run.onmessage = onMessage;
      run.onerror = (event) => {
        event.preventDefault();
        end('stopped', `The conversion stopped: ${event.message || 'the browser ended it'}.`);
      };
      run.postMessage({ module, countryFile: file, fold });
    },
    (error) => thisRun === runs && end('cannot-run', `This browser cannot run the converter's WebAssembly: ${error.message}.`),
  );
}

function choose(file, note = '') {
  chosenFile = file;
  fileNote.textContent = note;
  fileNote.hidden = note === '';
  convert(file);
}

picker.addEventListener('change', () => {
  const file = picker.files.length > 0 ? picker.files[0] : null;
  // Emptied, so that choosing the same file again (changed, say) is a
  // change too; the File itself stays readable.
  picker.value = '';
  choose(file);
});

againButton.addEventListener('click', () => {
  if (chosenFile !== null) convert(chosenFile, foldChosen);
});

foldButton.addEventListener('click', () => {
  if (chosenFile !== null) convert(chosenFile, true);
});

// A file dropped anywhere on the page is taken; anything else dragged
// (a text, a link) is left to the browser. The count of entered elements
// tells when the drag has left the page.
const carriesFiles = (event) => event.dataTransfer !== null && event.dataTransfer.types.includes('Files');
let dragDepth = 0;
const dragging = (on) => document.documentElement.classList.toggle('dragging', on);

window.addEventListener('dragenter', (event) => {
  if (!carriesFiles(event) || picker.disabled) return;
  dragDepth += 1;
  dragging(true);
});
window.addEventListener('dragleave', (event) => {
  if (!carriesFiles(event)) return;
  dragDepth = Math.max(0, dragDepth - 1);
  if (dragDepth === 0) dragging(false);
});
window.addEventListener('dragover', (event) => {
  if (!carriesFiles(event)) return;
  // Taken here, not opened by the browser in place of the page.
  event.preventDefault();
  event.dataTransfer.dropEffect = picker.disabled ? 'none' : 'copy';
});
window.addEventListener('drop', (event) => {
  if (!carriesFiles(event)) return;
  event.preventDefault();
  dragDepth = 0;
  dragging(false);
  const files = event.dataTransfer.files;
  if (picker.disabled || files.length === 0) return;
  const note =
    files.length > 1 ? `${files.length} files were dropped: only the first, ${files[0].name}, is converted.` : '';
  choose(files[0], note);
});

if (compiled === null) {
  showOutcome(
    'cannot-run',
    'This browser has no WebAssembly, which the converter needs. Turn WebAssembly on, use a current browser, or use the ctyconv program.',
  );
  fileInfo.textContent = '';
  runSection.dataset.run = 'cannot-run';
} else {
  picker.disabled = false;
}
