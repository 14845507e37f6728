'use strict';
// Building the page from data: every text goes in as a text node, never as markup.
const Dom = (() => {
  // h('div', {class: 'x', onclick: fn}, 'text', childNode, [more]) — strings become text nodes.
  function h(tag, attrs, ...children) {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(attrs || {})) {
      if (value === undefined || value === null || value === false) continue;
      if (key === 'class') node.className = value;
      else if (key === 'text') node.textContent = value;
      else if (key === 'dataset') Object.assign(node.dataset, value);
      else if (key === 'style' && typeof value === 'object') Object.assign(node.style, value);
      else if (key.startsWith('on') && typeof value === 'function') node.addEventListener(key.slice(2), value);
      else if (value === true) node.setAttribute(key, '');
      else node.setAttribute(key, String(value));
    }
    append(node, children);
    return node;
  }

  function append(node, children) {
    for (const child of children.flat(Infinity)) {
      if (child === undefined || child === null || child === false) continue;
      node.append(child instanceof Node ? child : document.createTextNode(String(child)));
    }
    return node;
  }

  function icon(name, extraClass) {
    return h('span', { class: 'fa' + (extraClass ? ' ' + extraClass : ''), 'aria-hidden': 'true', text: Fmt.glyph(name) });
  }

  function clear(node) {
    node.replaceChildren();
    return node;
  }

  function $(selector, root) {
    return (root || document).querySelector(selector);
  }

  function $$(selector, root) {
    return Array.from((root || document).querySelectorAll(selector));
  }

  function empty(text, iconName) {
    return h('div', { class: 'empty' }, icon(iconName || 'info'), h('p', { text }));
  }

  function money(value, opts = {}) {
    const state = Fmt.balanceState(value);
    const cls = ['money'];
    if (opts.colour) cls.push('money-' + state);
    if (opts.strong) cls.push('money-strong');
    return h('span', { class: cls.join(' '), text: opts.balance ? Fmt.balanceText(value) : Fmt.kes(value) });
  }

  function pill(text, kind) {
    return h('span', { class: 'pill' + (kind ? ' pill-' + kind : ''), text });
  }

  // A table that turns into stacked cards on a phone. Each column: {label, cell(row) → node|text,
  // num: right-aligned, key: css hook}. Cells carry their column label for the card layout.
  function table(columns, rows, opts = {}) {
    if (!rows.length) return empty(opts.empty || 'Nothing here yet.', opts.emptyIcon);
    const head = h('thead', {}, h('tr', {}, columns.map((c) =>
      h('th', { scope: 'col', class: c.num ? 'num' : (c.className || '') }, c.label))));
    const body = h('tbody', {}, rows.map((row, index) => {
      const tr = h('tr', { class: opts.rowClass ? opts.rowClass(row) : '' });
      for (const c of columns) {
        const content = c.cell(row, index);
        tr.append(h('td', {
          class: [c.num ? 'num' : '', c.className || '', c.primary ? 'cell-primary' : ''].join(' ').trim(),
          'data-label': c.label,
        }, content));
      }
      return tr;
    }));
    const classes = ['rtable'];
    if (opts.compact) classes.push('compact');
    return h('div', { class: 'table-wrap' }, h('table', { class: classes.join(' ') }, head, body));
  }

  function toast(message, kind) {
    const box = document.getElementById('toasts');
    const node = h('div', { class: 'toast' + (kind ? ' toast-' + kind : ''), role: kind === 'error' ? 'alert' : 'status' },
      icon(kind === 'error' ? 'warning' : 'checkCircle'), h('span', { text: message }));
    box.append(node);
    setTimeout(() => node.classList.add('toast-out'), 4200);
    setTimeout(() => node.remove(), 4700);
  }

  // Fills a <select> with the units, keeping the current choice where it still exists.
  function fillUnitSelect(select, units, opts = {}) {
    const previous = select.value;
    const options = [];
    if (opts.placeholder !== undefined) options.push(h('option', { value: '' }, opts.placeholder));
    for (const u of units) {
      if (opts.filter && !opts.filter(u)) continue;
      const value = opts.valueFor ? opts.valueFor(u) : String(u.id);
      const who = u.occupied ? (u.tenantName || 'Tenant') : 'Vacant';
      options.push(h('option', { value }, `${u.unitCode} — ${who}`));
    }
    select.replaceChildren(...options);
    if (options.some((o) => o.value === previous)) select.value = previous;
    else if (opts.keepFirst !== false && options.length) select.selectedIndex = 0;
  }

  // Scrolls a sideways strip (the phone's section bar) so that `item` sits in its middle; again once
  // the icon font has loaded, since that widens the items.
  function centreInStrip(strip, item) {
    const centre = () => {
      if (strip.scrollWidth <= strip.clientWidth) return;
      const s = strip.getBoundingClientRect();
      const i = item.getBoundingClientRect();
      strip.scrollLeft += (i.left + i.width / 2) - (s.left + s.width / 2);
    };
    centre();
    if (document.fonts && document.fonts.status !== 'loaded') document.fonts.ready.then(centre);
  }


  // Hands text to the browser as a downloaded file.
  function download(text, fileName, type) {
    const blob = new Blob([text], { type: type || 'text/csv' });
    const link = h('a', { href: URL.createObjectURL(blob), download: fileName });
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 2000);
  }


  return { h, append, icon, clear, $, $$, empty, money, pill, table, toast, fillUnitSelect, centreInStrip, download };
})();
