'use strict';
// Display forms shared by every screen: money, readings, dates and icon glyphs.
const Fmt = (() => {
  const twoDecimals = new Intl.NumberFormat('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
  const oneDecimal = new Intl.NumberFormat('en-US', { minimumFractionDigits: 1, maximumFractionDigits: 1 });
  const whole = new Intl.NumberFormat('en-US', { maximumFractionDigits: 0 });

  function num(value) {
    const n = Number(value);
    return Number.isFinite(n) ? n : 0;
  }

  // Tiny negatives would otherwise print as "-0.00".
  function cleanZero(n) {
    return Math.abs(n) < 0.005 ? 0 : n;
  }

  // The ledger's own display form: "KES 1,234.50", "-KES 1,500.00".
  function kes(value) {
    const n = cleanZero(num(value));
    return n < 0 ? '-KES ' + twoDecimals.format(-n) : 'KES ' + twoDecimals.format(n);
  }

  function amount(value) {
    return twoDecimals.format(cleanZero(num(value)));
  }

  function reading(value) {
    const n = num(value);
    return oneDecimal.format(Math.abs(n) < 0.05 ? 0 : n);
  }

  function count(value) {
    return whole.format(num(value));
  }

  function pad2(n) {
    return String(n).padStart(2, '0');
  }

  function today() {
    const d = new Date();
    return `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())}`;
  }

  function thisMonth() {
    return today().slice(0, 7);
  }

  // A balance above one cent is money owed; below minus one cent it is credit.
  function balanceState(value) {
    const n = num(value);
    if (n > 0.009) return 'owed';
    if (n < -0.009) return 'credit';
    return 'clear';
  }

  function balanceText(value) {
    const n = num(value);
    switch (balanceState(n)) {
      case 'owed': return kes(n) + ' owed';
      case 'credit': return kes(-n) + ' credit';
      default: return 'Cleared';
    }
  }

  // Reads a number field; an empty or unreadable field is 0, which the server then judges.
  function parseAmount(text) {
    const cleaned = String(text ?? '').replace(/,/g, '').trim();
    if (cleaned === '') return 0;
    const n = Number(cleaned);
    return Number.isFinite(n) ? n : 0;
  }

  function phone(digits) {
    const d = String(digits ?? '');
    return d ? '+' + d : '';
  }

  // Font Awesome 4.7 code points for the names the interface and the server use.
  const glyphs = {
    shield: 0xf132, home: 0xf015, check: 0xf00c, file: 0xf15b, lock: 0xf023, unlock: 0xf09c,
    plus: 0xf067, pencil: 0xf040, signOut: 0xf08b, search: 0xf002, download: 0xf019,
    upload: 0xf093, checkCircle: 0xf058, warning: 0xf071, times: 0xf00d, send: 0xf1d8,
    refresh: 0xf021, user: 0xf007, phone: 0xf095, tint: 0xf043, trophy: 0xf091,
    money: 0xf0d6, building: 0xf1ad, print: 0xf02f, eye: 0xf06e, info: 0xf05a,
    spinner: 0xf110, star: 0xf005, bank: 0xf19c, chart: 0xf080, key: 0xf084, wrench: 0xf0ad,
    envelope: 0xf0e0, mobile: 0xf10b, percent: 0xf295, users: 0xf0c0, doorOpen: 0xf08b,
    receipt: 0xf0f6, piggy: 0xf0d6, calculator: 0xf1ec, exchange: 0xf0ec, clock: 0xf017,
    briefcase: 0xf0b1, plug: 0xf1e6, bell: 0xf0f3, trash: 0xf1f8, cog: 0xf013, lifeRing: 0xf1cd, save: 0xf0c7,
    folder: 0xf07c, cloud: 0xf0c2,
  };

  function glyph(name) {
    const code = glyphs[name] ?? glyphs.star;
    return String.fromCodePoint(code);
  }

  return { num, kes, amount, reading, count, today, thisMonth, balanceState, balanceText, parseAmount, phone, glyph };
})();
