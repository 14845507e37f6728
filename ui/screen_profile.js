'use strict';
// Property profile: every field of the profile, the property-type presets and the branding.
App.register('profile', (() => {
  const textKeys = ['propertyName', 'propertyType', 'tagline', 'locationLine', 'phoneEmail', 'landlordKraPin',
    'paybillDetails', 'receiptNote', 'logoDataURI', 'brandColor', 'unitSingular', 'unitPlural', 'serviceLabel',
    'sign1Title', 'sign2Title', 'sign3Title'];
  const vocabulary = ['unitSingular', 'unitPlural', 'serviceLabel', 'sign1Title', 'sign2Title', 'sign3Title'];
  const maxLogoSide = 320;

  let dirty = false;
  let logo = '';
  let presetTicket = 0;

  function form() {
    return document.getElementById('profileForm');
  }

  function showLogo() {
    const box = document.getElementById('pfLogoPreview');
    if (/^data:image\//i.test(logo.trim())) {
      box.replaceChildren(Dom.h('img', { src: logo.trim(), alt: '' }));
      document.getElementById('pfLogoNote').textContent = `Logo ready (${Math.ceil(logo.length / 1024)} KB).`;
    } else {
      box.replaceChildren(Dom.icon('building'));
      document.getElementById('pfLogoNote').textContent = 'No logo: documents show a house crest in the brand colour.';
    }
    document.getElementById('pfLogoRemove').disabled = !logo;
  }

  function syncColour(fromText) {
    const text = document.getElementById('pfColorText');
    const picker = document.getElementById('pfColor');
    if (fromText) {
      if (/^#[0-9a-f]{6}$/i.test(text.value.trim())) picker.value = text.value.trim().toLowerCase();
    } else {
      text.value = picker.value;
    }
  }

  function ensureTypeOption(type) {
    const select = document.getElementById('pfType');
    if (type && !Array.from(select.options).some((o) => o.value === type)) {
      select.append(Dom.h('option', { value: type }, type));
    }
  }

  function fill(settings) {
    const f = form();
    ensureTypeOption(settings.propertyType);
    for (const key of textKeys) {
      if (key !== 'logoDataURI') Forms.set(f, key, settings[key] ?? '');
    }
    Forms.set(f, 'waterRate', String(Fmt.num(settings.waterRate)));
    logo = String(settings.logoDataURI || '');
    showLogo();
    syncColour(true);
    Forms.say(document.getElementById('pfPresetNote'), '');
    dirty = false;
  }

  function render(state) {
    if (!dirty) fill(state.settings || {});
  }

  async function applyPreset() {
    const f = form();
    dirty = true;
    const mine = ++presetTicket;
    const note = document.getElementById('pfPresetNote');
    try {
      const reply = await Api.post('/api/preset', { propertyType: Forms.value(f, 'propertyType') });
      if (mine !== presetTicket) return;
      const s = reply.settings || {};
      for (const key of vocabulary) Forms.set(f, key, s[key] ?? '');
      Forms.say(note, `The words for this property type are filled in below: "${s.unitSingular}", "${s.unitPlural}", "${s.serviceLabel}". Save the profile to use them.`);
    } catch (err) {
      if (mine === presetTicket) Forms.say(f.querySelector('.form-error'), Forms.messageOf(err));
    }
  }

  function readAsDataUrl(file) {
    return new Promise((resolve, reject) => {
      const reader = new FileReader();
      reader.onload = () => resolve(String(reader.result || ''));
      reader.onerror = () => reject(new Error('read'));
      reader.readAsDataURL(file);
    });
  }

  function loadImage(src) {
    return new Promise((resolve, reject) => {
      const img = new Image();
      img.onload = () => resolve(img);
      img.onerror = () => reject(new Error('decode'));
      img.src = src;
    });
  }

  // A large photo would travel inside every receipt, so it is scaled down to a logo's size first.
  async function pickLogo() {
    const input = document.getElementById('pfLogo');
    const file = input.files && input.files[0];
    const note = document.getElementById('pfLogoNote');
    if (!file) return;
    try {
      let uri = await readAsDataUrl(file);
      if (!/^data:image\//i.test(uri)) throw new Error('type');
      const img = await loadImage(uri);
      const side = Math.max(img.naturalWidth, img.naturalHeight);
      if (file.type !== 'image/svg+xml' && side > maxLogoSide) {
        const scale = maxLogoSide / side;
        const canvas = Dom.h('canvas');
        canvas.width = Math.max(1, Math.round(img.naturalWidth * scale));
        canvas.height = Math.max(1, Math.round(img.naturalHeight * scale));
        canvas.getContext('2d').drawImage(img, 0, 0, canvas.width, canvas.height);
        uri = canvas.toDataURL('image/png');
      }
      logo = uri;
      dirty = true;
      showLogo();
    } catch (err) {
      note.textContent = 'That file is not an image Kodiva can use. Choose a PNG, JPEG, GIF, WebP or SVG file.';
    } finally {
      input.value = '';
    }
  }

  async function save(f) {
    const body = {};
    for (const key of textKeys) body[key] = key === 'logoDataURI' ? logo : Forms.value(f, key);
    body.waterRate = Forms.number(f, 'waterRate');
    await Api.post('/api/settings', body);
    dirty = false;
    await App.refresh();
    return 'Profile saved. Receipts and reports now use these details.';
  }

  function init() {
    const f = form();
    f.addEventListener('input', () => { dirty = true; });
    document.getElementById('pfType').addEventListener('change', applyPreset);
    document.getElementById('pfLogo').addEventListener('change', pickLogo);
    document.getElementById('pfLogoRemove').addEventListener('click', () => { logo = ''; dirty = true; showLogo(); });
    document.getElementById('pfColor').addEventListener('input', () => { syncColour(false); dirty = true; });
    document.getElementById('pfColorText').addEventListener('input', () => syncColour(true));
    Forms.bind(f, save);
  }

  return { init, render };
})());
