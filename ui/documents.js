'use strict';
// Server-built documents (receipts, reports) shown and printed in their own sandboxed frames.
// The sandbox allows no scripts; it keeps the frame's origin only so that this page can size
// the frame to its content and call print on it, and allows modals so that print is not ignored.
const Docs = (() => {
  const sans = 'system-ui,-apple-system,"Segoe UI",Roboto,"DejaVu Sans",Arial,sans-serif';
  const mono = '"DejaVu Sans Mono","Liberation Mono",Menlo,Consolas,monospace';

  // A phone shows the paper with less margin around it; printing is not affected.
  const narrow = '@media screen and (max-width:560px){body{padding:4px}body>div{padding:16px 14px!important;border-radius:8px!important}}';

  const styles = {
    // The official receipt prints on A4.
    receipt: `@page{size:A4;margin:12mm}
      html,body{margin:0;background:#fff}
      body{padding:14px;font-family:${sans};color:#0f172a;-webkit-print-color-adjust:exact;print-color-adjust:exact}
      @media print{body{padding:0;zoom:1!important}}${narrow}`,
    // Reports use the same page rules as the exported report files.
    report: `@page{size:A4;margin:14mm}
      html,body{margin:0;background:#fff}
      body{padding:14px;font-family:${sans};color:#0f172a;-webkit-print-color-adjust:exact;print-color-adjust:exact}
      @media print{body{padding:0;zoom:1!important}.jr-paper{box-shadow:none!important;border:none!important;max-width:100%!important}}${narrow}`,
    // The 80 mm roll: 42 monospace columns across 74 mm of printable width.
    thermal: `html,body{margin:0}
      body{background:#eef1f5;padding:14px}
      pre{margin:0 auto;width:42ch;padding:14px 16px;background:#fff;color:#111;font:12px/1.4 ${mono};white-space:pre;
        box-shadow:0 1px 3px rgba(15,23,42,.18);border-radius:3px}
      @media print{body{background:#fff;padding:0;zoom:1!important}pre{box-shadow:none;padding:0;border-radius:0;font-size:8.2pt;width:auto}}`,
  };

  function escapeText(text) {
    return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  }

  function page(kind, content, title) {
    const body = kind === 'thermal' ? `<pre>${escapeText(content)}</pre>` : content;
    return '<!doctype html><html><head><meta charset="utf-8">'
      + `<title>${escapeText(title || 'Kodiva document')}</title>`
      + `<style>${styles[kind] || styles.report}</style><style id="kodiva-page"></style>`
      + `</head><body>${body}</body></html>`;
  }

  // Shows `content` (HTML for receipts and reports, plain text for the 80 mm receipt) in `slot`.
  function show(slot, content, kind, title, emptyText) {
    // Redrawing the same document would only reload the frame and make it flicker.
    if (slot.docContent === content && slot.docKind === kind && slot.firstChild) return frameOf(slot);
    slot.docContent = content;
    slot.docKind = kind;
    Dom.clear(slot);
    slot.dataset.kind = kind;
    if (!content) {
      slot.append(Dom.empty(emptyText || 'Nothing to show yet.', 'file'));
      return null;
    }
    const frame = Dom.h('iframe', {
      class: 'doc-frame doc-frame-' + kind,
      sandbox: 'allow-same-origin allow-modals',
      referrerpolicy: 'no-referrer',
      title: title || 'Document',
    });
    frame.srcdoc = page(kind, content, title);
    frame.addEventListener('load', () => fit(frame));
    slot.append(frame);
    return frame;
  }

  function frameOf(slot) {
    return slot.querySelector('iframe.doc-frame');
  }

  // Shrinks a document wider than its frame (an A4 receipt on a phone) and grows the frame to
  // the document's height, so the page scrolls instead of the frame.
  function fit(frame) {
    const doc = frame.contentDocument;
    if (!doc || !doc.body || !frame.isConnected) return;
    if (frame.clientWidth === 0) return; // on a hidden screen; fitted again when shown
    const body = doc.body;
    body.style.zoom = '';
    const natural = doc.documentElement.scrollWidth;
    const available = frame.clientWidth;
    if (natural > available + 1) body.style.zoom = String(Math.max(0.3, available / natural));
    frame.style.height = Math.ceil(doc.documentElement.scrollHeight) + 4 + 'px';
    if (frame.classList.contains('doc-frame-thermal')) sizeRoll(doc);
  }

  // An 80 mm page exactly as long as the receipt, so the roll is cut right after it.
  function sizeRoll(doc) {
    const pre = doc.querySelector('pre');
    const rule = doc.getElementById('kodiva-page');
    if (!pre || !rule) return;
    const lines = pre.textContent.split('\n').length;
    const heightMm = Math.ceil(lines * 8.2 * 1.4 * 25.4 / 72) + 8;
    rule.textContent = `@page{size:80mm ${heightMm}mm;margin:3mm}`;
  }

  function fitAll() {
    for (const frame of document.querySelectorAll('iframe.doc-frame')) fit(frame);
  }

  function print(slot) {
    const frame = frameOf(slot);
    if (!frame || !frame.contentWindow) {
      Dom.toast('There is no document to print yet.', 'error');
      return false;
    }
    fit(frame);
    frame.contentWindow.focus();
    frame.contentWindow.print();
    return true;
  }

  let resizeTimer = 0;
  window.addEventListener('resize', () => {
    clearTimeout(resizeTimer);
    resizeTimer = setTimeout(fitAll, 150);
  });

  return { show, print, fit, fitAll, frameOf };
})();
