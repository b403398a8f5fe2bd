// The page before the game starts: where its output goes, the settings from the page's
// address, the PNG images decoded by the browser, and the messages over the canvas.
var Module = typeof Module !== "undefined" ? Module : {};
Module.canvas = document.getElementById("canvas");
Module.noInitialRun = true;
Module.gwLines = [];

(function () {
  var output = document.getElementById("gw-output");
  function line(text, isError) {
    Module.gwLines.push(text);
    if (output) output.textContent += text + "\n";
    if (isError) console.error(text);
    else console.log(text);
  }
  Module.print = function (text) { line(text, false); };
  Module.printErr = function (text) { line(text, true); };

  // Messages over the canvas: an error box, a crash, or the end of the game. The first
  // error or crash stays; the end is added below it.
  Module.gwMessages = [];
  Module.gwShowMessage = function (kind, caption, text) {
    Module.gwMessages.push({ kind: kind, caption: caption, text: text });
    var box = document.getElementById("gw-message");
    var shown = kind === "ended" ? (text === "0" ? "The game has ended." : "The game has ended (exit code " + text + ").")
                                 : caption + ": " + text;
    if (kind === "ended") Module.gwExitCode = parseInt(text, 10);
    if (box) {
      var p = document.createElement("p");
      p.className = "gw-" + kind;
      p.textContent = shown;
      box.appendChild(p);
      box.style.display = "block";
    }
    if (kind !== "ended") console.error(shown);
    else console.log(shown);
  };
  function crashed(reason) {
    if (Module.gwCrashed) return;
    Module.gwCrashed = true;
    if (document.exitPointerLock) document.exitPointerLock();
    Module.gwShowMessage("crash", Module.gwCrashCaption || "Crash",
                         (Module.gwCrashText || "The game has crashed.") + " (" + reason + ")");
  }
  Module.onAbort = function (what) { crashed(String(what)); };
  window.addEventListener("error", function (event) { crashed(String(event.message || event.error)); });
  window.addEventListener("unhandledrejection", function (event) { crashed(String(event.reason)); });

  // FNV-1a over the bytes: where to look first for an image the game decodes.
  Module.gwImageKey = function (bytes) {
    var h = 0x811c9dc5;
    for (var i = 0; i < bytes.length; i++) h = Math.imul(h ^ bytes[i], 0x01000193) >>> 0;
    return h;
  };

  // RGBA exactly as the file has it: WebGL keeps straight alpha where a 2D canvas would
  // premultiply and lose the colour of half-transparent texels.
  function pixelsOf(bitmap) {
    var w = bitmap.width, h = bitmap.height;
    if (Module.gwDecodeGl === undefined) {
      var c = document.createElement("canvas");
      Module.gwDecodeGl = c.getContext("webgl", { premultipliedAlpha: false }) || null;
    }
    var gl = Module.gwDecodeGl;
    var out = new Uint8Array(w * h * 4);
    if (gl) {
      var texture = gl.createTexture();
      gl.bindTexture(gl.TEXTURE_2D, texture);
      gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
      gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
      gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, bitmap);
      var framebuffer = gl.createFramebuffer();
      gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
      gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
      var ok = gl.checkFramebufferStatus(gl.FRAMEBUFFER) === gl.FRAMEBUFFER_COMPLETE;
      if (ok) gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, out);
      gl.bindFramebuffer(gl.FRAMEBUFFER, null);
      gl.deleteFramebuffer(framebuffer);
      gl.deleteTexture(texture);
      if (ok) return out;
    }
    var canvas = document.createElement("canvas");
    canvas.width = w;
    canvas.height = h;
    var context = canvas.getContext("2d");
    context.drawImage(bitmap, 0, 0);
    out.set(context.getImageData(0, 0, w, h).data);
    return out;
  }

  var kSignature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
  function isPng(bytes) {
    if (bytes.length < 8) return false;
    for (var i = 0; i < 8; i++) if (bytes[i] !== kSignature[i]) return false;
    return true;
  }
  function pngFiles(path, found) {
    var names = FS.readdir(path);
    for (var i = 0; i < names.length; i++) {
      if (names[i] === "." || names[i] === "..") continue;
      var full = (path === "/" ? "" : path) + "/" + names[i];
      var mode = FS.stat(full).mode;
      if (FS.isDir(mode)) pngFiles(full, found);
      else if (FS.isFile(mode)) {
        var bytes = FS.readFile(full);
        if (isPng(bytes)) found.push(bytes);
      }
    }
    return found;
  }
  // A file the browser cannot decode is left out: the game then reports it as it would
  // any broken image.
  function decodeImages() {
    var files = pngFiles("/gloamwick_data", []);
    Module.gwImages = [];
    return Promise.all(files.map(function (bytes) {
      var blob = new Blob([bytes], { type: "image/png" });
      return createImageBitmap(blob, { premultiplyAlpha: "none", colorSpaceConversion: "none" })
        .then(function (bitmap) {
          Module.gwImages.push({ key: Module.gwImageKey(bytes), bytes: bytes, width: bitmap.width,
                                 height: bitmap.height, rgba: pixelsOf(bitmap) });
          bitmap.close();
        }, function () {});
    }));
  }

  // Settings from the address: ?SCREEN_RESOLUTION=1280x720 goes before the file's own
  // line, and the first occurrence of a key wins (RENDER_THREADS is always 1).
  // ?timedemo=DEMO plays a demo of the file system as a timedemo, as --headless
  // --timedemo does; &verify=1 checks it against its recording as --verify does.
  function commandLine() {
    var params = new URLSearchParams(window.location.search);
    var lines = [];
    var args = [];
    var verify = false;
    params.forEach(function (value, key) {
      if (/^[A-Z][A-Z0-9_]*$/.test(key) && !/[\r\n]/.test(value)) lines.push(key + "=" + value);
      if (key === "timedemo") args.push("--headless", "--timedemo", value);
      if (key === "verify" && value !== "0") verify = true;
    });
    // --verify checks every frame and tick of the demo against its recording.
    if (verify && args.length) args.push("--verify");
    // The page has one thread: more render threads would need workers it cannot start.
    lines.unshift("RENDER_THREADS=1");
    var text = "";
    try { text = FS.readFile("/settings.ini", { encoding: "utf8" }); } catch (e) {}
    FS.writeFile("/settings.ini", lines.join("\n") + "\n" + text);
    return args;
  }

  Module.onRuntimeInitialized = function () {
    var status = document.getElementById("gw-status");
    decodeImages().then(function () {
      if (status) status.textContent = "";
      var args = commandLine();
      Module.gwStarted = true;
      Module.callMain(args);
    });
  };
})();
