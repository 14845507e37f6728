// Known-good QR matrices from the `qrcode` package (a test-only dependency), in byte mode at
// level M like the page's own encoder: rows of booleans, true for a dark module.
import { createRequire } from 'node:module';

const reference = createRequire(import.meta.url)('qrcode');

export function referenceMatrix(text, options = {}) {
  const qr = reference.create([{ data: Buffer.from(text, 'utf8'), mode: 'byte' }],
    { errorCorrectionLevel: 'M', ...options });
  const { size, data } = qr.modules;
  const rows = [];
  for (let r = 0; r < size; r++) rows.push(Array.from(data.slice(r * size, (r + 1) * size), (v) => v === 1));
  return { version: qr.version, mask: qr.maskPattern, rows };
}

export function picture(rows) {
  return rows.map((row) => row.map((d) => (d ? '#' : '.')).join('')).join('\n');
}
