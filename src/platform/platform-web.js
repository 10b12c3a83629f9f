// The JavaScript half of platform-web.cc. The worker hands the module
// Module.countryFile (a File, or null) and Module.report, which posts one
// message to the page.
mergeInto(LibraryManager.library, {
  PageInputChosen: function () {
    return Module['countryFile'] ? 1 : 0;
  },

  // Each pass over the input starts a new stretch of the progress bar.
  PageOpenInput: function () {
    Module['report']({ kind: 'open', size: Module['countryFile'].size });
  },

  // Reads one slice of the File, so that only a block at a time is in
  // memory however large the file is.
  PageReadInput: function (offset, buffer, size) {
    var file = Module['countryFile'];
    var end = Math.min(file.size, offset + size);
    if (offset >= end) return 0;
    var bytes;
    try {
      bytes = new FileReaderSync().readAsArrayBuffer(file.slice(offset, end));
    } catch (error) {
      // A file moved away or changed on disk since it was chosen; the
      // numbers are those a POSIX system gives for the like.
      // Firefox names a deleted file by its own error name.
      if (error.name === 'NotFoundError' || error.name === 'NS_ERROR_FILE_NOT_FOUND') return -2;
      if (error.name === 'SecurityError') return -13;
      return -5;
    }
    HEAPU8.set(new Uint8Array(bytes), buffer);
    Module['report']({ kind: 'read', offset: offset + bytes.byteLength });
    return bytes.byteLength;
  },

  // The local date in the browser's time zone, as a file system reports
  // a file's date in the local one.
  PageInputDate: function (date) {
    var modified = new Date(Module['countryFile'].lastModified);
    if (isNaN(modified.getTime())) return 0;
    HEAP32[date >> 2] = modified.getFullYear();
    HEAP32[(date >> 2) + 1] = modified.getMonth() + 1;
    HEAP32[(date >> 2) + 2] = modified.getDate();
    return 1;
  },

  PageCreateTarget: function () {
    Module['report']({ kind: 'create' });
  },

  PageWriteTarget: function (data, size) {
    var bytes = HEAPU8.slice(data, data + size).buffer;
    Module['report']({ kind: 'write', bytes: bytes }, [bytes]);
  },

  PageCloseTarget: function () {
    Module['report']({ kind: 'close' });
  },

  PageClearConsole: function () {
    Module['report']({ kind: 'clear' });
  },

  // Console texts are 8-bit characters, shown one to one.
  PageShowLine: function (text, size, error) {
    var line = '';
    for (var i = 0; i < size; ++i) line += String.fromCharCode(HEAPU8[text + i]);
    Module['report']({ kind: 'line', text: line, error: !!error });
  },

  // Ends the run as a process ends: the page ends the worker on this
  // message, and 'unwind' leaves the module's stack at once without C++
  // exceptions, as Emscripten's own exit does.
  PageEndRun: function (status) {
    Module['report']({ kind: 'end', status: status >>> 0 });
    throw 'unwind';
  },
});
