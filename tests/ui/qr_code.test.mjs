// The page's QR encoder checked module for module against the `qrcode` package.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { repoRoot } from './harness.mjs';
import { picture, referenceMatrix } from './qr_reference.mjs';

const source = fs.readFileSync(path.join(repoRoot, 'ui', 'qr_code.js'), 'utf8');
const QrCode = vm.runInNewContext(source + '\nQrCode;', { TextEncoder });

// Lengths chosen to land on every version from 1 to 10, including the 16-bit length field of 10.
const texts = [
  'http://192.168.1.20:18965/',
  'A',
  'http://10.0.0.5:18965/',
  'Kodiva — nyumba 7.5% MRI ✓',
  'x'.repeat(14), 'x'.repeat(26), 'x'.repeat(42), 'x'.repeat(62), 'x'.repeat(84),
  'x'.repeat(106), 'x'.repeat(122), 'x'.repeat(152), 'x'.repeat(180), 'x'.repeat(213),
];

test('every version from 1 to 10 is reached by the sample texts', () => {
  const versions = new Set(texts.map((t) => QrCode.encode(t).version));
  assert.deepEqual([...versions].sort((a, b) => a - b), [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]);
});

test('each forced mask gives the reference matrix', () => {
  for (const text of texts) {
    for (let mask = 0; mask < 8; mask++) {
      const ours = QrCode.encode(text, { mask });
      const theirs = referenceMatrix(text, { maskPattern: mask });
      assert.equal(ours.version, theirs.version, `version of ${JSON.stringify(text)}`);
      assert.equal(ours.size, 17 + 4 * ours.version);
      assert.equal(picture(ours.modules), picture(theirs.rows), `${JSON.stringify(text)} with mask ${mask}`);
    }
  }
});

test('the chosen mask is the one with the lowest penalty, as the reference chooses', () => {
  for (const text of texts) {
    const ours = QrCode.encode(text);
    const theirs = referenceMatrix(text);
    assert.equal(ours.mask, theirs.mask, JSON.stringify(text));
    assert.equal(picture(ours.modules), picture(theirs.rows), JSON.stringify(text));
  }
});

test('the first text too long for version 10 is refused; the longest that fits is not', () => {
  assert.equal(QrCode.encode('x'.repeat(213)).version, 10);
  assert.throws(() => QrCode.encode('x'.repeat(214)), { name: 'RangeError' });
});

test('the SVG path draws one square per dark module inside the quiet zone', () => {
  const { modules } = QrCode.encode('A', { mask: 0 });
  const path = QrCode.svgPath(modules, 4);
  const squares = path.match(/M(\d+) (\d+)h1v1h-1z/g);
  const dark = modules.flat().filter(Boolean).length;
  assert.equal(squares.length, dark);
  assert.ok(path.startsWith('M4 4h1v1h-1z'), 'the top-left finder corner sits at the quiet-zone offset');
});
