// The settings: the method and the threshold (none under auto), which
// the worker converts by, and the size an SVG is drawn at. The slider
// sends a value at a time: one reconversion runs, and the newest value
// waits for it.
'use strict';

var pbm2wm = pbm2wm || {};

pbm2wm.settings = function (worker) {
  const $ = (id) => document.getElementById(id);
  const threshold = $('threshold');
  const svgSize = $('svg-size');
  let sent = false;
  let pending = false;

  function send() {
    if (sent) {
      pending = true;
      return;
    }
    sent = true;
    $('progress').textContent = 'Converting again with the new settings';
    worker.postMessage({type: 'settings', method: document.querySelector('input[name=method]:checked').value,
                        threshold: Number(threshold.value)});
  }

  // Auto chooses each image's threshold: the slider waits, saying why.
  function showThreshold() {
    const auto = document.querySelector('input[name=method]:checked').value === 'auto';
    threshold.disabled = auto;
    $('threshold-auto').hidden = !auto;
  }

  threshold.addEventListener('input', () => {
    $('threshold-value').textContent = threshold.value;
    send();
  });
  for (const radio of document.querySelectorAll('input[name=method]')) {
    radio.addEventListener('change', () => {
      showThreshold();
      send();
    });
  }
  showThreshold();

  // The size SVGs are drawn at: a whole number of pixels, 1 to 4096.
  let svgSide = 48;
  const svgSizeMessage = $('svg-size-message');
  const typedSvgSide = () => {
    const side = Number(svgSize.value);
    return svgSize.value.trim() !== '' && Number.isInteger(side) && side >= 1 && side <= 4096 ? side : null;
  };
  svgSize.addEventListener('input', () => {
    const valid = typedSvgSide() !== null;
    svgSize.setAttribute('aria-invalid', String(!valid));
    svgSizeMessage.textContent = valid ? '' : `An SVG size is a whole number of pixels from 1 to 4096: the SVGs stay at ${svgSide}`;
  });

  return {
    // Whether a reconversion runs, whose end shows the progress.
    running: () => sent,
    // The worker's answer that it has converted everything again: true
    // when nothing waits, false when the newest value has gone in turn.
    done() {
      sent = false;
      if (!pending) return true;
      pending = false;
      send();
      return false;
    },
    svgSide: () => svgSide,
    // A new size, once given: another value is refused where it is typed,
    // and the field shows the size in use again when it is left.
    onSvgSize: (action) => svgSize.addEventListener('change', () => {
      const side = typedSvgSide();
      if (side === null) {
        svgSize.value = svgSide;
        svgSize.setAttribute('aria-invalid', 'false');
        return;
      }
      svgSizeMessage.textContent = '';
      if (side === svgSide) return;
      svgSide = side;
      action();
    }),
  };
};
