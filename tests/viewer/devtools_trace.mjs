// SPDX-License-Identifier: GPL-2.0-or-later
// Loads a trace (Trace Event JSON) in Chromium's bundled DevTools trace
// viewer, headless, as a person would through the Performance tab's file
// input, and prints what the viewer shows as one line of JSON: its tracks
// (the process and thread groups of the main flame chart), how many
// entries of each name it draws, and every error on its console.
// Usage: node devtools_trace.mjs CHROMIUM TRACE.json
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

const [browser, trace] = process.argv.slice(2);
if (!browser || !trace) {
  console.error('usage: node devtools_trace.mjs CHROMIUM TRACE.json');
  process.exit(2);
}
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'devtools-trace-'));
const errors = [];
let context;
try {
  context = await chromium.launchPersistentContext(profile, {
    executablePath: browser,
    headless: true,
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  const page = await context.newPage();
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto('devtools://devtools/bundled/trace_app.html');
  // The app says soon that it has no page to debug: its dialog goes, and
  // the Performance tab is chosen until its file input is there.
  const tab = page.getByRole('tab', { name: 'Performance' });
  const input = page.locator('input[type=file]');
  for (let i = 0; i < 100 && (await input.count()) === 0; ++i) {
    await page.keyboard.press('Escape');
    if (await tab.count()) await tab.click({ force: true, timeout: 1000 }).catch(() => {});
    await page.waitForTimeout(300);
  }
  await input.first().setInputFiles(trace);
  const shown = await page.evaluate(async () => {
    const { TimelinePanel } = await import('./panels/timeline/timeline.js');
    const panel = TimelinePanel.TimelinePanel.instance();
    for (let i = 0; i < 600 && !panel.hasActiveTrace(); ++i)
      await new Promise((r) => setTimeout(r, 100));
    if (!panel.hasActiveTrace()) return null;
    const provider = panel.getFlameChart().getMainDataProvider();
    const data = provider.timelineData();
    const entries = {};
    for (let i = 0; i < data.entryLevels.length; ++i) {
      const title = provider.entryTitle(i);
      entries[title] = (entries[title] || 0) + 1;
    }
    // The first slice chosen, as by a click: its summary is shown (where
    // DevTools reads the category).
    const chart = panel.getFlameChart().getMainFlameChart();
    if (data.entryLevels.length > 0) chart.setSelectedEntry(0);
    return { tracks: data.groups.map((g) => g.name), entries };
  });
  await page.waitForTimeout(500);
  console.log(JSON.stringify({ loaded: shown !== null, ...(shown || {}), errors }));
} catch (e) {
  console.log(JSON.stringify({ loaded: false, errors: [...errors, String(e)] }));
} finally {
  if (context) await context.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
