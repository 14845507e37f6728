'use strict';
// The application shell: the one state document, the screens, navigation and the property's words.
const App = (() => {
  const screens = new Map();
  let state = null;
  let current = '';
  let loading = null;

  function register(name, screen) {
    screens.set(name, screen);
  }

  function get() {
    return state;
  }

  function settings() {
    return (state && state.settings) || {};
  }

  // The property's own words for its units and its service charge.
  function words() {
    const s = settings();
    return {
      unitSingular: s.unitSingular || 'Unit',
      unitPlural: s.unitPlural || 'Units',
      serviceLabel: s.serviceLabel || 'Service charge',
    };
  }

  function units() {
    return (state && Array.isArray(state.units)) ? state.units : [];
  }

  function unitById(id) {
    return units().find((u) => String(u.id) === String(id));
  }

  function list(key) {
    return (state && Array.isArray(state[key])) ? state[key] : [];
  }

  function banner(text, withRetry) {
    const box = document.getElementById('connBanner');
    box.hidden = !text;
    document.getElementById('connText').textContent = text || '';
    document.getElementById('connRetry').hidden = !withRetry;
  }

  // Reloads the state document and redraws every screen. Concurrent callers share one request.
  function refresh() {
    if (loading) return loading;
    const slow = setTimeout(() => banner('Connecting to Kodiva…', false), 600);
    loading = (async () => {
      try {
        state = await Api.state();
        banner('');
        renderAll();
      } catch (err) {
        banner('Kodiva could not load the ledger: ' + Forms.messageOf(err), true);
      } finally {
        clearTimeout(slow);
        loading = null;
      }
      return state;
    })();
    return loading;
  }

  function renderAll() {
    applyWords();
    applyBrand();
    applyCounts();
    for (const [name, screen] of screens) {
      if (!screen.render) continue; // screens that draw from their own data
      try {
        screen.render(state);
      } catch (err) {
        console.error('Drawing the ' + name + ' screen failed', err);
      }
    }
    document.body.classList.add('is-ready');
    setTitle();
    requestAnimationFrame(() => Docs.fitAll());
  }

  function applyWords() {
    const w = words();
    for (const el of document.querySelectorAll('[data-word]')) {
      let text = w[el.dataset.word] || '';
      if (el.dataset.case === 'lower') text = text.toLowerCase();
      if (el.textContent !== text) el.textContent = text;
    }
  }

  function safeColour(text) {
    const t = String(text || '').trim();
    return /^#([0-9a-f]{3}|[0-9a-f]{6})$/i.test(t) ? t : '';
  }

  function applyBrand() {
    const s = settings();
    document.getElementById('brandName').textContent = s.propertyName || 'Kodiva';
    document.getElementById('brandTagline').textContent = s.tagline || 'Rent, water & KRA 7.5% MRI';
    const colour = safeColour(s.brandColor);
    if (colour) document.documentElement.style.setProperty('--brand', colour);
    else document.documentElement.style.removeProperty('--brand');
    const mark = document.getElementById('brandMark');
    const logo = String(s.logoDataURI || '').trim();
    if (/^data:image\//i.test(logo)) {
      const img = mark.querySelector('img') || Dom.h('img', { alt: '' });
      if (img.getAttribute('src') !== logo) img.src = logo;
      mark.replaceChildren(img);
      mark.classList.add('has-logo');
    } else {
      mark.replaceChildren(Dom.icon('building'));
      mark.classList.remove('has-logo');
    }
  }

  function applyCounts() {
    const k = (state && state.kpis) || {};
    setCount('navUnmatched', k.unmatchedMpesaCount, 'open Paybill payments');
    setCount('navSms', k.pendingSmsCount, 'queued messages');
  }

  function setCount(id, n, what) {
    const el = document.getElementById(id);
    const value = Number(n) || 0;
    el.hidden = value <= 0;
    el.textContent = value > 99 ? '99+' : String(value);
    el.setAttribute('aria-label', `${value} ${what}`);
  }

  function screenNames() {
    return Array.from(document.querySelectorAll('section.screen')).map((s) => s.id.replace(/^screen-/, ''));
  }

  function setTitle() {
    const section = document.getElementById('screen-' + current);
    if (!section) return;
    const h1 = section.querySelector('h1');
    const name = settings().propertyName || 'Kodiva';
    document.title = `${h1 ? h1.textContent : section.dataset.title} · ${name} · Kodiva`;
  }

  function show(name, focus) {
    if (!screenNames().includes(name) || !Access.allowsScreen(name)) name = 'dashboard';
    current = name;
    for (const section of document.querySelectorAll('section.screen')) {
      section.hidden = section.id !== 'screen-' + name;
    }
    for (const link of document.querySelectorAll('.nav a')) {
      // A group's entry (Settings) stays marked on every screen of its group ("settings-about").
      if (link.dataset.screen === name || name.startsWith(link.dataset.screen + '-')) {
        link.setAttribute('aria-current', 'page');
        // On a phone the sections scroll sideways; keep the current one in sight.
        Dom.centreInStrip(link.closest('ul'), link);
      } else {
        link.removeAttribute('aria-current');
      }
    }
    const screen = screens.get(name);
    if (screen && screen.shown) screen.shown(state);
    setTitle();
    requestAnimationFrame(() => Docs.fitAll());
    if (focus) {
      const h1 = document.querySelector(`#screen-${name} h1`);
      if (h1) {
        h1.setAttribute('tabindex', '-1');
        h1.focus({ preventScroll: true });
      }
      window.scrollTo({ top: 0 });
    }
  }

  function go(name) {
    if (location.hash === '#' + name) show(name, true);
    else location.hash = name;
  }

  function start() {
    for (const [, screen] of screens) if (screen.init) screen.init();
    document.getElementById('connRetry').addEventListener('click', () => refresh());
    window.addEventListener('hashchange', () => show(location.hash.slice(1), true));
    // Pick up changes made elsewhere (the phone, the desktop window) when the page comes back.
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState === 'visible' && state) refresh();
    });
    show(location.hash.slice(1) || 'dashboard', false);
    return refresh();
  }

  return { register, get, settings, words, units, unitById, list, refresh, show, go, start, current: () => current };
})();
