'use strict';
// The ledger API: JSON in, JSON out. A refusal carries the server's own sentence.
const Api = (() => {
  class Refusal extends Error {}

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
      response = await fetch(path, init);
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
      throw new Refusal(typeof data.error === 'string' && data.error ? data.error : 'The request was refused.');
    }
    if (!response.ok || !data || typeof data !== 'object') {
      throw new Refusal(`Kodiva could not answer this request (HTTP ${response.status}).`);
    }
    return data;
  }

  return {
    Refusal,
    state: () => call('/api/state', undefined, 'GET'),
    get: (path) => call(path, undefined, 'GET'),
    post: (path, body) => call(path, body ?? {}),
    // Routes that take no body.
    bare: (path) => call(path, undefined, 'POST'),
  };
})();
