// The page's side of the web backend: the canvas, the messages over it, the PNG images
// decoded before start-up (web_pre.js) and the Web Audio processor.
mergeInto(LibraryManager.library, {
  gw_canvas_size: function (cssWidth, cssHeight) {
    var canvas = Module.canvas;
    canvas.style.width = cssWidth + "px";
    canvas.style.height = cssHeight + "px";
  },

  gw_present: function (source, rgba, width, height) {
    var canvas = Module.canvas;
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      Module.gwContext2d = null;
    }
    if (!Module.gwContext2d) Module.gwContext2d = canvas.getContext("2d", { alpha: false });
    var bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    Module.gwContext2d.putImageData(new ImageData(bytes, width, height), 0, 0);
    Module.gwPresented = (Module.gwPresented || 0) + 1;
    // The tests compare the canvas with the frame it was given.
    if (Module.gwKeepSource) Module.gwSource = HEAPU16.slice(source >> 1, (source >> 1) + width * height);
  },

  gw_set_title: function (title) {
    document.title = UTF8ToString(title);
  },

  gw_show_message: function (kind, caption, text) {
    Module.gwShowMessage(UTF8ToString(kind), UTF8ToString(caption), UTF8ToString(text));
  },

  gw_client_rect: function (width, height) {
    var rect = Module.canvas.getBoundingClientRect();
    HEAP32[width >> 2] = Math.max(1, Math.round(rect.width));
    HEAP32[height >> 2] = Math.max(1, Math.round(rect.height));
  },

  gw_canvas_origin: function (left, top) {
    var rect = Module.canvas.getBoundingClientRect();
    HEAPF64[left >> 3] = rect.left;
    HEAPF64[top >> 3] = rect.top;
  },

  gw_document_hidden: function () {
    return document.hidden ? 1 : 0;
  },

  gw_png_find: function (bytes, size, width, height) {
    var images = Module.gwImages || [];
    var wanted = HEAPU8.subarray(bytes, bytes + size);
    var key = Module.gwImageKey(wanted);
    for (var i = 0; i < images.length; i++) {
      var image = images[i];
      if (image.key !== key || image.bytes.length !== size) continue;
      var same = true;
      for (var j = 0; j < size && same; j++) same = image.bytes[j] === wanted[j];
      if (!same) continue;
      HEAPU32[width >> 2] = image.width;
      HEAPU32[height >> 2] = image.height;
      return i;
    }
    return -1;
  },

  gw_png_copy: function (index, rgba) {
    HEAPU8.set(Module.gwImages[index].rgba, rgba);
  },

  gw_audio_open: function (sampleRate, channels, frames, scratch) {
    var AudioContextType = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextType) return 0;
    var context;
    try {
      context = new AudioContextType({ sampleRate: sampleRate });
    } catch (e) {
      return 0;
    }
    var processor = context.createScriptProcessor(frames, 0, 2);
    var audio = { context: context, processor: processor, frames: 0, played: 0 };
    processor.onaudioprocess = function (event) {
      var output = event.outputBuffer;
      var count = output.length;
      var delivered = Module._WebAudioFill(count * channels * 2);
      var samples = new Int16Array(HEAPU8.buffer, scratch, count * channels);
      var left = output.getChannelData(0), right = output.getChannelData(1);
      for (var i = 0; i < count; i++) {
        var l = samples[i * channels] / 32768;
        left[i] = l;
        right[i] = channels > 1 ? samples[i * channels + 1] / 32768 : l;
      }
      audio.frames += count;
      audio.played += delivered / (channels * 2);
    };
    processor.connect(context.destination);
    Module.gwAudio = audio;
    return 1;
  },
});
