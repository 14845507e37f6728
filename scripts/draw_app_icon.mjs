// Draws ui/app-icon.png (256 x 256, transparent corners) from ui/app-icon.svg with Debian's
// Chromium. Run it again after changing the drawing: node scripts/draw_app_icon.mjs
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const svg = fs.readFileSync(path.join(root, 'ui', 'app-icon.svg'), 'utf8');
const side = 256;

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--headless', '--no-sandbox'] });
try {
  const page = await browser.newPage({ viewport: { width: side, height: side } });
  await page.setContent(`<!DOCTYPE html><html><body style="margin:0;background:transparent">${svg}</body></html>`);
  await page.locator('svg').screenshot({ path: path.join(root, 'ui', 'app-icon.png'), omitBackground: true });
} finally {
  await browser.close();
}
