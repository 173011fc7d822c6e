// The page's side of the web build, run before the game's code: options from the address,
// the persistent data folder, the emoji art, audio after the first touch, and the hooks the
// page's tests read.
var Module = typeof Module !== 'undefined' ? Module : {};

// SDL's audio hands its context to this toolchain function, which this version leaves out of
// the build; the page resumes the context itself (resumeAudio below).
function autoResumeAudioContext(ctx) {}
// SDL's audio callback goes through this, left out the same way; its signatures carry no
// 64-bit integers, so the table entry is called as it is.
function dynCall(sig, ptr, args) {
  return getWasmTableEntry(ptr).apply(null, args || []);
}
(function () {
  'use strict';
  var DATA = '/data';

  // Options that make sense in a page: ?offline, ?seed=N, ?ads=ok|none|flaky. The game checks
  // their values as it does on the command line.
  var args = ['--data-dir', DATA];
  var q = new URLSearchParams(location.search);
  if (q.has('offline') && q.get('offline') !== '0' && q.get('offline') !== 'false') args.push('--offline');
  if (q.has('seed')) args.push('--seed', q.get('seed'));
  if (q.has('ads')) args.push('--ads', q.get('ads'));
  Module.arguments = args;

  Module.preRun = [].concat(Module.preRun || []);

  // Settings and progress: SQLite writes into an IndexedDB-backed folder, copied to IndexedDB
  // right after each write (at the end of the frame that wrote, so a whole transaction goes
  // at once) and read back before the game starts.
  var syncing = false, again = false;
  function persist() {
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.warn('trickbox: saving the data folder failed', err);
      if (again) { again = false; persist(); }
      Module.trickboxSaved = (Module.trickboxSaved || 0) + 1;
    });
  }
  var scheduled = false, loading = false;
  function persistSoon() {
    if (scheduled || loading) return;  // reading the folder back writes it, too
    scheduled = true;
    setTimeout(function () { scheduled = false; persist(); }, 0);
  }
  Module.trickboxPersist = persist;
  Module.preRun.push(function () {
    FS.mkdir(DATA);
    FS.mount(IDBFS, {}, DATA);
    var inData = function (path) { return typeof path === 'string' && path.indexOf(DATA + '/') === 0; };
    var write = FS.write;
    FS.write = function (stream) {
      var node = stream && stream.node, before = node ? node.timestamp : 0;
      var r = write.apply(this, arguments);
      if (stream && inData(stream.path)) {
        // IndexedDB gets a file again only when its time differs from the copy's: two writes in
        // one millisecond, a save between them, would otherwise leave the second unsaved.
        if (node && node.timestamp <= before) node.timestamp = before + 1;
        persistSoon();
      }
      return r;
    };
    ['unlink', 'rename', 'truncate'].forEach(function (name) {
      var f = FS[name];
      FS[name] = function (path) {
        var r = f.apply(this, arguments);
        if (inData(path)) persistSoon();
        return r;
      };
    });
    addRunDependency('trickbox-data');
    loading = true;
    FS.syncfs(true, function (err) {
      loading = false;
      if (err) console.warn('trickbox: reading the data folder failed', err);
      removeRunDependency('trickbox-data');
    });
  });

  // The emoji art: SVGs of the emoji the game shows, decoded before it starts, drawn by the
  // browser at the size the game asks for (engine/draw/emoji_svg.cpp).
  var emoji = {};
  var canvas = null, ctx = null;
  Module.trickboxDrawEmoji = function (key, side, out) {
    var img = emoji[key];
    if (!img || side <= 0) return 0;
    if (!canvas) {
      canvas = document.createElement('canvas');
      ctx = canvas.getContext('2d', { willReadFrequently: true });
    }
    canvas.width = side;
    canvas.height = side;
    ctx.clearRect(0, 0, side, side);
    ctx.drawImage(img, 0, 0, side, side);
    var px = ctx.getImageData(0, 0, side, side).data;
    var row = side * 4;
    for (var y = 0; y < side; ++y) HEAPU8.set(px.subarray((side - 1 - y) * row, (side - y) * row), out + y * row);
    return 1;
  };
  Module.preRun.push(function () {
    addRunDependency('trickbox-emoji');
    var done = function () { removeRunDependency('trickbox-emoji'); };
    fetch('emoji.json').then(function (r) {
      if (!r.ok) throw new Error('emoji.json: ' + r.status);
      return r.json();
    }).then(function (pack) {
      var keys = Object.keys(pack);
      var left = keys.length;
      if (!left) return done();
      keys.forEach(function (key) {
        // A size of its own, so every browser draws it at the asked size, not a default one.
        var svg = pack[key].replace(/<svg\b([^>]*)>/, function (tag, attrs) {
          if (/\swidth=/.test(attrs)) return tag;
          var vb = /viewBox="\s*[-\d.]+[\s,]+[-\d.]+[\s,]+([\d.]+)[\s,]+([\d.]+)/.exec(attrs);
          return vb ? '<svg width="' + vb[1] + '" height="' + vb[2] + '"' + attrs + '>' : tag;
        });
        var img = new Image();
        img.src = URL.createObjectURL(new Blob([svg], { type: 'image/svg+xml' }));
        var settle = function (ok) {
          if (ok) emoji[key] = img;
          else console.warn('trickbox: emoji ' + key + ' did not decode');
          if (--left === 0) done();
        };
        img.decode().then(function () { settle(true); }, function () { settle(false); });
      });
    }).catch(function (err) {
      console.warn('trickbox: no emoji art', err);
      done();
    });
  });

  // Browsers start audio suspended until the player touches the page.
  function resumeAudio() {
    var sdl = Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state !== 'running') sdl.audioContext.resume();
  }
  ['touchend', 'mouseup', 'keydown', 'pointerup'].forEach(function (type) {
    window.addEventListener(type, resumeAudio, { capture: true, passive: true });
  });

  // The phone's keyboard. A page can raise it only by focusing a text box of its own, and
  // only while handling the player's touch: so the box is focused when a finger lifts from
  // one of the game's text fields, and whenever the game focuses one (enough off iOS). What
  // is typed into the box goes to the game as text, and the box stays a single space, so a
  // phone keyboard's delete always has something to delete and reports it.
  (function () {
    var keys = document.getElementById('keys');
    if (!keys) return;
    var send = function (text) { if (text) Module.ccall('trickbox_type', null, ['string'], [text]); };
    var reset = function () {
      keys.value = ' ';
      keys.setSelectionRange(1, 1);
    };
    var wanted = false;
    Module.trickboxKeyboard = function (on) {
      wanted = !!on;
      if (wanted) { reset(); keys.focus({ preventScroll: true }); }
      else if (document.activeElement === keys) keys.blur();
    };
    var onField = function (x, y) {
      var c = Module.canvas, box = c.getBoundingClientRect();
      if (!Module._trickbox_field_at || !box.width || !box.height) return false;
      return Module._trickbox_field_at((x - box.left) * c.width / box.width,
                                       (y - box.top) * c.height / box.height) === 1;
    };
    var lifted = function (x, y) {
      if (onField(x, y)) { reset(); keys.focus({ preventScroll: true }); }
    };
    Module.canvas.addEventListener('touchend', function (e) {
      var t = e.changedTouches && e.changedTouches[0];
      if (t) lifted(t.clientX, t.clientY);
    });
    Module.canvas.addEventListener('mouseup', function (e) { lifted(e.clientX, e.clientY); });
    // Keys typed into the box reach the game from here only: SDL listens on the window, and
    // would type each of them a second time.
    keys.addEventListener('keydown', function (e) {
      e.stopPropagation();
      if (e.key === 'Backspace') { e.preventDefault(); send('\b'); }
      else if (e.key === 'Enter') { e.preventDefault(); send('\n'); }
    });
    ['keypress', 'keyup'].forEach(function (type) {
      keys.addEventListener(type, function (e) { e.stopPropagation(); });
    });
    keys.addEventListener('input', function (e) {
      if (e.inputType && e.inputType.indexOf('delete') === 0) send('\b');
      else if (e.inputType === 'insertLineBreak') send('\n');
      else if (e.data) send(e.data);
      else send(keys.value.replace(/^ /, ''));
      reset();
    });
    keys.addEventListener('paste', function (e) {
      e.preventDefault();
      var text = (e.clipboardData && e.clipboardData.getData('text/plain')) || '';
      send(text.replace(/[\u0000-\u001f\u007f]/g, ''));
    });
  })();

  // Hooks for the page's tests: the game's state and where a node is, in CSS pixels.
  Module.trickbox = {
    state: function () { return JSON.parse(UTF8ToString(Module._trickbox_state())); },
    nodeRect: function (name) {
      var r = JSON.parse(UTF8ToString(Module.ccall('trickbox_node_rect', 'number', ['string'], [name])));
      if (!r) return null;
      var c = Module.canvas, box = c.getBoundingClientRect();
      var k = box.width / c.width;  // drawing-buffer pixels per CSS pixel, inverted
      return { x: box.left + r.x * k, y: box.top + r.y * k, w: r.w * k, h: r.h * k };
    },
    chooseLevel: function (levelClass) {
      return Module.ccall('trickbox_choose_level', 'number', ['string'], [levelClass]) === 1;
    },
    audio: function () {
      var sdl = Module.SDL2;
      return sdl && sdl.audioContext ? sdl.audioContext.state : 'none';
    },
  };
})();
