'use strict';
// Staff access: who is signed in, what their role lets them see and do, the sign-in screen,
// the lock button and the automatic lock. The server refuses on its own whatever is hidden here.
const Access = (() => {
  const tokenKey = 'kodiva.staffToken';
  const flags = ['canCreate', 'canEdit', 'canDelete', 'canExport', 'canPrint', 'canViewFinancials',
    'canManageSettings', 'canManageUsers'];
  // What the two preset view markers open. The dashboard is every role's landing screen.
  const presetScreens = {
    __preset_frontdesk__: ['dashboard', 'units', 'billing', 'receipts', 'sms'],
    __preset_finance__: ['dashboard', 'receipts', 'paybill', 'expenses', 'deposits', 'reports'],
  };
  const landing = 'dashboard';
  // Settings tabs by the names roles list them under ("settings" is the business details tab).
  const tabNames = {
    settings: 'business', 'settings-customers': 'customers', 'settings-integrations': 'integrations',
    'settings-notifications': 'notifications', 'settings-backups': 'backups', 'settings-about': 'about',
    'settings-support': 'support', 'settings-messages': 'messaging', 'settings-devices': 'hardware',
    'settings-team-sync': 'sync',
  };
  const texts = {
    pinDigits: 'Please enter a PIN of 4 to 8 digits.',
    userNeeded: 'Please enter your user name or id.',
    locked: 'The workstation was locked. Sign in to continue.',
  };

  let config = null;
  let lockTimer = null;

  function same(a, b) {
    return String(a || '').toLowerCase() === String(b || '').toLowerCase();
  }

  function user() {
    return config && config.currentUser && typeof config.currentUser === 'object' ? config.currentUser : null;
  }

  function roleOf(u) {
    const roles = config && Array.isArray(config.roles) ? config.roles : [];
    return u ? roles.find((r) => r && same(r.id, u.roleId)) || null : null;
  }

  // The same rules as the server's permission check.
  function can(flag) {
    if (!config) return true;
    const u = user();
    if (!u || u.active === false) return !config.enabled;
    const role = roleOf(u);
    if ((role && role.fullAccess === true) || same(u.roleId, 'admin')) return true;
    if (u.useCustomPermissions === true && u.actions && typeof u.actions === 'object') return u.actions[flag] === true;
    return Boolean(role && role.actions && role.actions[flag] === true);
  }

  function fullAccess() {
    const u = user();
    if (!config || !u) return !config || !config.enabled;
    const role = roleOf(u);
    return (role && role.fullAccess === true) || same(u.roleId, 'admin');
  }

  function list(key) {
    const u = user();
    const source = u && u.useCustomPermissions === true ? u : roleOf(u);
    return source && Array.isArray(source[key]) ? source[key].map(String) : [];
  }

  function allowsScreen(name) {
    if (name === 'settings-staff') return can('canManageUsers');
    // Taking a payment ends in a receipt: it goes with the Receipts screen and the right to create.
    if (name === 'settings-payments') return allowsScreen('receipts') && can('canCreate');
    if (fullAccess()) return true;
    if (name in tabNames) {
      const tabs = list('allowedSuiteTabs');
      return tabs.includes('*') || tabs.includes(tabNames[name]);
    }
    if (name === landing) return true;
    const views = list('allowedViews');
    if (views.includes('*')) return true;
    return views.some((v) => v === name || (presetScreens[v] || []).includes(name));
  }

  function apply() {
    for (const flag of flags) document.body.classList.toggle('deny-' + flag, !can(flag));
    for (const link of Dom.$$('.nav a[data-screen]')) {
      if (link.dataset.screen === 'settings') continue;
      link.closest('li').hidden = !allowsScreen(link.dataset.screen);
    }
    if (typeof Suite !== 'undefined') Suite.start();
    // Settings opens on the first of its tabs this role may see.
    const firstTab = [...Object.keys(tabNames), 'settings-payments', 'settings-staff'].find(allowsScreen);
    document.querySelector('#navSettings a').setAttribute('href', '#' + (firstTab || 'settings'));
    const u = user();
    const box = document.getElementById('sessionBox');
    box.hidden = !(config && (config.enabled || Api.token()) && u);
    if (u) {
      document.getElementById('sessionName').textContent = String(u.name || u.username || u.id || '');
      const role = roleOf(u);
      document.getElementById('sessionRole').textContent = role ? String(role.name || role.id) : String(u.roleId || '');
    }
    if (App.current() && !allowsScreen(App.current())) App.go(landing);
    armLock();
  }

  function setConfig(next) {
    if (next && typeof next === 'object') config = next;
    if (config && typeof config.token === 'string' && config.token && !Api.token()) remember(config.token);
    apply();
  }

  function remember(token) {
    Api.setToken(token);
    if (token) sessionStorage.setItem(tokenKey, token);
    else sessionStorage.removeItem(tokenKey);
  }

  async function load() {
    const token = Api.token();
    config = await Api.get('/api/kestro/rbac/config');
    if (token && config.enabled && !config.currentUser) remember('');  // the session ended on the server
    apply();
    return config;
  }

  // Sign-in screen.
  function signInNeeded() {
    if (!config) return false;
    if (Api.token()) return false;
    return config.enabled === true || config.requireLoginOnStart === true;
  }

  function showSignIn(note) {
    const screen = document.getElementById('signinScreen');
    const form = document.getElementById('signinForm');
    document.getElementById('signinNote').textContent = note || 'Sign in with your staff account to continue.';
    form.elements.namedItem('pin').value = '';
    if (!screen.hidden) return;
    screen.hidden = false;
    document.body.classList.add('is-locked');
    form.elements.namedItem('username').focus();
  }

  function hideSignIn() {
    document.getElementById('signinScreen').hidden = true;
    document.body.classList.remove('is-locked');
  }

  async function signIn(form) {
    const username = form.elements.namedItem('username').value.trim();
    const pin = form.elements.namedItem('pin').value.trim();
    if (!username) throw new Api.Refusal(texts.userNeeded);
    if (pin && !/^\d{4,8}$/.test(pin)) throw new Api.Refusal(texts.pinDigits);
    const reply = await Api.post('/api/kestro/rbac/login', { username, pin });
    remember(String(reply.token || ''));
    form.elements.namedItem('pin').value = '';
    hideSignIn();
    setConfig(reply.config);
    await App.refresh();
    return '';
  }

  async function lock(note) {
    const token = Api.token();
    remember('');
    clearTimeout(lockTimer);
    if (token) {
      try {
        await Api.post('/api/kestro/rbac/logout', { token });
      } catch (err) {
        // The session is forgotten here either way; the server drops it at its next restart.
      }
    }
    try {
      await load();
    } catch (err) {
      // Shown by the sign-in screen's own error box on the next attempt.
    }
    showSignIn(note);
  }

  // Automatic lock after the set minutes without a key press, tap or click.
  function armLock() {
    clearTimeout(lockTimer);
    const minutes = config ? Number(config.autoLockMinutes) || 0 : 0;
    if (minutes <= 0 || !Api.token() || !document.getElementById('signinScreen').hidden) return;
    lockTimer = setTimeout(() => lock(texts.locked), minutes * 60000);
  }

  function keypad(event) {
    const key = event.target.closest('[data-key]');
    if (!key) return;
    const pin = document.getElementById('siPin');
    if (key.dataset.key === 'clear') pin.value = '';
    else if (key.dataset.key === 'back') pin.value = pin.value.slice(0, -1);
    else if (pin.value.length < 8) pin.value += key.dataset.key;
  }

  async function start() {
    Api.setToken(sessionStorage.getItem(tokenKey) || '');
    Api.onSignInNeeded(() => showSignIn());
    Forms.bind(document.getElementById('signinForm'), signIn);
    document.querySelector('#signinForm .keypad').addEventListener('click', keypad);
    document.getElementById('sessionLock').addEventListener('click', () => lock());
    for (const type of ['pointerdown', 'keydown', 'wheel', 'touchstart']) {
      document.addEventListener(type, armLock, { passive: true, capture: true });
    }
    try {
      await load();
    } catch (err) {
      config = null;  // the ledger's own banner tells that the server is not answering
    }
    if (signInNeeded()) showSignIn();
  }

  return { start, apply, setConfig, allowsScreen, can, config: () => config, lock, remember, flags, presetScreens };
})();
