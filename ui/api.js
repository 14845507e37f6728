'use strict';
// The ledger API: JSON in, JSON out. A refusal carries the server's own sentence.
const Api = (() => {
  class Refusal extends Error {
    constructor(message, status, data) {
      super(message);
      this.status = status || 0;
      this.signInNeeded = Boolean(data && data.rbacRequired);
    }
  }

  // The staff session: sent with every request while someone is signed in.
  let token = '';
  let onSignInNeeded = null;
  function withToken(path) {
    if (!token) return path;
    return path + (path.includes('?') ? '&' : '?') + '_kst_tok=' + encodeURIComponent(token);
  }

  // Requests in flight, published on the root element for anyone waiting for the page to settle.
  let pending = 0;
  function track(delta) {
    pending += delta;
    document.documentElement.dataset.pending = String(pending);
  }

  async function call(path, body, method) {
    track(1);
    try {
      return await send(path, body, method);
    } finally {
      track(-1);
    }
  }

  async function send(path, body, method) {
    const init = { method: method || 'POST', headers: {}, cache: 'no-store' };
    if (body !== undefined) {
      init.headers['Content-Type'] = 'application/json';
      init.body = JSON.stringify(body);
    }
    let response;
    try {
      response = await fetch(withToken(path), init);
    } catch (err) {
      throw new Refusal('Kodiva is not answering. Check that the program is still running, then try again.');
    }
    let data = null;
    try {
      data = await response.json();
    } catch (err) {
      data = null;
    }
    if (data && typeof data === 'object' && data.ok === false) {
      const refusal = new Refusal(typeof data.error === 'string' && data.error ? data.error : 'The request was refused.',
        response.status, data);
      if (refusal.signInNeeded && onSignInNeeded) onSignInNeeded();
      throw refusal;
    }
    if (!response.ok || !data || typeof data !== 'object') {
      throw new Refusal(`Kodiva could not answer this request (HTTP ${response.status}).`);
    }
    return data;
  }

  return {
    Refusal,
    setToken: (value) => { token = value || ''; },
    token: () => token,
    onSignInNeeded: (fn) => { onSignInNeeded = fn; },
    state: () => call('/api/state', undefined, 'GET'),
    get: (path) => call(path, undefined, 'GET'),
    post: (path, body) => call(path, body ?? {}),
    // Routes that take no body.
    bare: (path) => call(path, undefined, 'POST'),
  };
})();
