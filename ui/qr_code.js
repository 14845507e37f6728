'use strict';
// A small QR code encoder for the phone link: byte mode, error correction level M, versions 1 to 10.
// Pure: text in, a square of dark (true) and light (false) modules out; drawing is the caller's.
const QrCode = (() => {
  // Per version at level M: error-correction codewords per block, and the data codewords of each block.
  const blocksM = [
    null,
    { ec: 10, data: [16] },
    { ec: 16, data: [28] },
    { ec: 26, data: [44] },
    { ec: 18, data: [32, 32] },
    { ec: 24, data: [43, 43] },
    { ec: 16, data: [27, 27, 27, 27] },
    { ec: 18, data: [31, 31, 31, 31] },
    { ec: 22, data: [38, 38, 39, 39] },
    { ec: 22, data: [36, 36, 36, 37, 37] },
    { ec: 26, data: [43, 43, 43, 43, 44] },
  ];
  const alignmentCentres = [null, [], [6, 18], [6, 22], [6, 26], [6, 30], [6, 34],
    [6, 22, 38], [6, 24, 42], [6, 26, 46], [6, 28, 50]];
  const maxVersion = 10;
  const levelMBits = 0; // the two format bits of level M

  // Arithmetic in GF(256) with the QR polynomial x^8 + x^4 + x^3 + x^2 + 1.
  const exp = new Array(512);
  const log = new Array(256);
  {
    let v = 1;
    for (let i = 0; i < 255; i++) {
      exp[i] = v;
      log[v] = i;
      v <<= 1;
      if (v & 0x100) v ^= 0x11d;
    }
    for (let i = 255; i < 512; i++) exp[i] = exp[i - 255];
  }
  function mul(a, b) {
    return a === 0 || b === 0 ? 0 : exp[log[a] + log[b]];
  }

  // Generator of degree n: the product of (x - a^i) for i = 0 .. n-1, highest coefficient first.
  function generator(n) {
    let poly = [1];
    for (let i = 0; i < n; i++) {
      const next = new Array(poly.length + 1).fill(0);
      for (let j = 0; j < poly.length; j++) {
        next[j] ^= poly[j];
        next[j + 1] ^= mul(poly[j], exp[i]);
      }
      poly = next;
    }
    return poly;
  }

  function errorCodewords(data, n) {
    const gen = generator(n);
    const rem = new Array(n).fill(0);
    for (const byte of data) {
      const factor = byte ^ rem.shift();
      rem.push(0);
      for (let i = 0; i < n; i++) rem[i] ^= mul(gen[i + 1], factor);
    }
    return rem;
  }

  function dataCapacity(version) {
    return blocksM[version].data.reduce((a, b) => a + b, 0);
  }

  function countBits(version) {
    return version <= 9 ? 8 : 16;
  }

  function chooseVersion(byteCount) {
    for (let v = 1; v <= maxVersion; v++) {
      if (4 + countBits(v) + 8 * byteCount <= 8 * dataCapacity(v)) return v;
    }
    throw new RangeError('The text is too long for a QR code of version ' + maxVersion + '.');
  }

  // Mode indicator, length, the bytes, terminator and padding, as data codewords.
  function dataCodewords(bytes, version) {
    const bits = [];
    const put = (value, length) => {
      for (let i = length - 1; i >= 0; i--) bits.push((value >>> i) & 1);
    };
    const capacityBits = 8 * dataCapacity(version);
    put(0b0100, 4);
    put(bytes.length, countBits(version));
    for (const b of bytes) put(b, 8);
    put(0, Math.min(4, capacityBits - bits.length));
    put(0, (8 - (bits.length % 8)) % 8);
    const words = [];
    for (let i = 0; i < bits.length; i += 8) words.push(bits.slice(i, i + 8).reduce((a, b) => (a << 1) | b, 0));
    for (let pad = 0xec; words.length < dataCapacity(version); pad ^= 0xec ^ 0x11) words.push(pad);
    return words;
  }

  // Splits into blocks, adds each block's error correction, and interleaves both parts.
  function finalCodewords(data, version) {
    const { ec, data: sizes } = blocksM[version];
    const blocks = [];
    let at = 0;
    for (const size of sizes) {
      const part = data.slice(at, at + size);
      at += size;
      blocks.push({ data: part, ec: errorCodewords(part, ec) });
    }
    const out = [];
    const longest = Math.max(...sizes);
    for (let i = 0; i < longest; i++) for (const b of blocks) if (i < b.data.length) out.push(b.data[i]);
    for (let i = 0; i < ec; i++) for (const b of blocks) out.push(b.ec[i]);
    return out;
  }

  function bchFormatBits(mask) {
    const data = (levelMBits << 3) | mask;
    let rem = data;
    for (let i = 0; i < 10; i++) rem = (rem << 1) ^ ((rem >>> 9) * 0x537);
    return ((data << 10) | (rem & 0x3ff)) ^ 0x5412;
  }

  function bchVersionBits(version) {
    let rem = version;
    for (let i = 0; i < 12; i++) rem = (rem << 1) ^ ((rem >>> 11) * 0x1f25);
    return (version << 12) | (rem & 0xfff);
  }

  const maskRules = [
    (r, c) => (r + c) % 2 === 0,
    (r) => r % 2 === 0,
    (r, c) => c % 3 === 0,
    (r, c) => (r + c) % 3 === 0,
    (r, c) => (Math.floor(r / 2) + Math.floor(c / 3)) % 2 === 0,
    (r, c) => ((r * c) % 2) + ((r * c) % 3) === 0,
    (r, c) => (((r * c) % 2) + ((r * c) % 3)) % 2 === 0,
    (r, c) => (((r + c) % 2) + ((r * c) % 3)) % 2 === 0,
  ];

  // The grid with its fixed patterns drawn; `reserved` marks every module that is not data.
  function functionGrid(version) {
    const size = 17 + 4 * version;
    const modules = Array.from({ length: size }, () => new Array(size).fill(false));
    const reserved = Array.from({ length: size }, () => new Array(size).fill(false));
    const set = (r, c, dark) => {
      modules[r][c] = dark;
      reserved[r][c] = true;
    };
    for (let i = 0; i < size; i++) {
      set(6, i, i % 2 === 0);
      set(i, 6, i % 2 === 0);
    }
    // Finder patterns with their light separators.
    for (const [fr, fc] of [[3, 3], [3, size - 4], [size - 4, 3]]) {
      for (let dr = -4; dr <= 4; dr++) {
        for (let dc = -4; dc <= 4; dc++) {
          const r = fr + dr;
          const c = fc + dc;
          if (r < 0 || r >= size || c < 0 || c >= size) continue;
          const ring = Math.max(Math.abs(dr), Math.abs(dc));
          set(r, c, ring !== 2 && ring !== 4);
        }
      }
    }
    const centres = alignmentCentres[version];
    const last = centres.length - 1;
    centres.forEach((ar, i) => centres.forEach((ac, j) => {
      if ((i === 0 && j === 0) || (i === 0 && j === last) || (i === last && j === 0)) return;
      for (let dr = -2; dr <= 2; dr++) {
        for (let dc = -2; dc <= 2; dc++) set(ar + dr, ac + dc, Math.max(Math.abs(dr), Math.abs(dc)) !== 1);
      }
    }));
    drawFormat(modules, reserved, 0);
    if (version >= 7) {
      const bits = bchVersionBits(version);
      for (let i = 0; i < 18; i++) {
        const dark = ((bits >>> i) & 1) === 1;
        const a = size - 11 + (i % 3);
        const b = Math.floor(i / 3);
        set(b, a, dark);
        set(a, b, dark);
      }
    }
    return { size, modules, reserved };
  }

  function drawFormat(modules, reserved, mask) {
    const size = modules.length;
    const bits = bchFormatBits(mask);
    const set = (r, c, i) => {
      modules[r][c] = ((bits >>> i) & 1) === 1;
      reserved[r][c] = true;
    };
    for (let i = 0; i <= 5; i++) set(i, 8, i);
    set(7, 8, 6);
    set(8, 8, 7);
    set(8, 7, 8);
    for (let i = 9; i < 15; i++) set(8, 14 - i, i);
    for (let i = 0; i < 8; i++) set(8, size - 1 - i, i);
    for (let i = 8; i < 15; i++) set(size - 15 + i, 8, i);
    modules[size - 8][8] = true; // the dark module
    reserved[size - 8][8] = true;
  }

  // Codeword bits go up and down two-column strips from the bottom right, skipping the timing column.
  function placeData(grid, codewords) {
    const { size, modules, reserved } = grid;
    let bit = 0;
    const total = codewords.length * 8;
    for (let right = size - 1; right >= 1; right -= 2) {
      if (right === 6) right = 5;
      const upward = ((right + 1) & 2) === 0;
      for (let step = 0; step < size; step++) {
        const r = upward ? size - 1 - step : step;
        for (let c = right; c >= right - 1; c--) {
          if (reserved[r][c]) continue;
          modules[r][c] = bit < total && ((codewords[bit >>> 3] >>> (7 - (bit & 7))) & 1) === 1;
          bit++;
        }
      }
    }
  }

  function applyMask(grid, mask) {
    const { size, reserved } = grid;
    const modules = grid.modules.map((row) => row.slice());
    const rule = maskRules[mask];
    for (let r = 0; r < size; r++) {
      for (let c = 0; c < size; c++) if (!reserved[r][c] && rule(r, c)) modules[r][c] = !modules[r][c];
    }
    drawFormat(modules, reserved.map((row) => row.slice()), mask);
    return modules;
  }

  // The standard's four penalty rules: long runs, 2x2 blocks, finder-like patterns, dark balance.
  function penalty(modules) {
    const size = modules.length;
    let points = 0;
    const at = (r, c, transposed) => (transposed ? modules[c][r] : modules[r][c]);
    for (const transposed of [false, true]) {
      for (let r = 0; r < size; r++) {
        let run = 0;
        let previous = null;
        let window = 0;
        for (let c = 0; c < size; c++) {
          const dark = at(r, c, transposed);
          if (dark === previous) {
            run++;
          } else {
            if (run >= 5) points += 3 + (run - 5);
            previous = dark;
            run = 1;
          }
          window = ((window << 1) & 0x7ff) | (dark ? 1 : 0);
          if (c >= 10 && (window === 0x5d0 || window === 0x05d)) points += 40;
        }
        if (run >= 5) points += 3 + (run - 5);
      }
    }
    let dark = 0;
    for (let r = 0; r < size; r++) {
      for (let c = 0; c < size; c++) {
        if (modules[r][c]) dark++;
        if (r + 1 < size && c + 1 < size) {
          const sum = modules[r][c] + modules[r][c + 1] + modules[r + 1][c] + modules[r + 1][c + 1];
          if (sum === 0 || sum === 4) points += 3;
        }
      }
    }
    points += 10 * Math.abs(Math.ceil((dark * 100) / (size * size) / 5) - 10);
    return points;
  }

  function utf8(text) {
    return Array.from(new TextEncoder().encode(String(text)));
  }

  // encode(text) picks the smallest version and the mask with the lowest penalty;
  // options.mask (0-7) forces a mask.
  function encode(text, options = {}) {
    const bytes = utf8(text);
    const version = chooseVersion(bytes.length);
    const grid = functionGrid(version);
    placeData(grid, finalCodewords(dataCodewords(bytes, version), version));
    let best = null;
    const masks = Number.isInteger(options.mask) ? [options.mask] : [0, 1, 2, 3, 4, 5, 6, 7];
    for (const mask of masks) {
      const modules = applyMask(grid, mask);
      const score = masks.length === 1 ? 0 : penalty(modules);
      if (!best || score < best.score) best = { mask, modules, score };
    }
    return { version, mask: best.mask, size: grid.size, modules: best.modules };
  }

  // One SVG path for the dark modules, offset by a light border of `quiet` modules.
  function svgPath(modules, quiet = 4) {
    const parts = [];
    modules.forEach((row, r) => row.forEach((dark, c) => {
      if (dark) parts.push(`M${c + quiet} ${r + quiet}h1v1h-1z`);
    }));
    return parts.join('');
  }

  return { encode, svgPath, maxVersion };
})();
