'use strict';
// The ledger API: JSON in, JSON out. A refusal carries the server's own sentence.
const Api = (() => {
  class Refusal extends Error {}

  async function call(path, body, method) {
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
    post: (path, body) => call(path, body ?? {}),
    // Routes that take no body.
    bare: (path) => call(path, undefined, 'POST'),
  };
})();
