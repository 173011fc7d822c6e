// node page_test.mjs PAGE_DIR OUT_DIR — plays the web build in Debian's headless Chromium as a
// phone would (390 x 844 CSS pixels at 3x, touch): the home page, level 1 chosen by its button
// and solved by rubbing the beard off with a finger, the level-complete dialog, the next level,
// typing into a text field through the page's keyboard box, a reload that must keep the
// progress, the sound toggle, flipped once by one tap and kept
// over another reload, and two fingers at once. Screenshots go to OUT_DIR. Exit 0 when all held.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const [pageDir, outDir] = process.argv.slice(2);
if (!pageDir || !outDir) {
  console.error('usage: node page_test.mjs PAGE_DIR OUT_DIR');
  process.exit(2);
}
fs.mkdirSync(outDir, { recursive: true });
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
let failures = 0;
function check(ok, what, seen) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${seen === undefined ? '' : ': ' + JSON.stringify(seen)}`);
  if (!ok) failures++;
  return ok;
}

// The page, served on the loopback only.
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.json': 'application/json' };
const root = path.resolve(pageDir);
const server = http.createServer((req, res) => {
  const name = decodeURIComponent(new URL(req.url, 'http://page').pathname);
  const file = path.join(root, name === '/' ? 'index.html' : path.normalize(name));
  if (!file.startsWith(root + path.sep)) { res.writeHead(403); res.end(); return; }
  fs.readFile(file, (err, body) => {
    if (err) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { 'content-type': types[path.extname(file)] || 'application/octet-stream' });
    res.end(body);
  });
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const url = `http://127.0.0.1:${server.address().port}/`;

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'trickbox-web-test-'));
const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  userDataDir: profile,
  // WebGL on the CPU; root needs no sandbox; sound waits for a touch, as on a phone.
  args: ['--no-sandbox', '--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--ignore-gpu-blocklist',
         '--autoplay-policy=user-gesture-required'],
});
let code = 1;
try {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error' || m.type() === 'warn') console.log('  page:', m.text()); });
  // WebGL draw calls, counted, so a still screen can be seen to draw nothing.
  await page.evaluateOnNewDocument(() => {
    window.__draws = 0;
    for (const proto of [WebGLRenderingContext.prototype, self.WebGL2RenderingContext && WebGL2RenderingContext.prototype]) {
      if (!proto) continue;
      for (const name of ['drawArrays', 'drawElements']) {
        const f = proto[name];
        proto[name] = function () { window.__draws++; return f.apply(this, arguments); };
      }
    }
  });
  await page.emulate({
    viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
    userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36',
  });
  const cdp = await page.createCDPSession();
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map((p, i) => ({ x: p.x, y: p.y, id: i, radiusX: 4, radiusY: 4, force: 1 })),
  });
  const state = () => page.evaluate(() => Module.trickbox.state());
  const rect = (name) => page.evaluate((n) => Module.trickbox.nodeRect(n), name);
  async function waitFor(what, pred, ms) {
    const until = Date.now() + ms;
    let s = null;
    for (;;) {
      s = await page.evaluate(() => (window.Module && Module.trickbox && Module.calledRun ? Module.trickbox.state() : null))
        .catch(() => null);
      if (s && pred(s)) return check(true, what, s);
      if (Date.now() > until) return check(false, what, s);
      await sleep(100);
    }
  }
  async function tap(name) {
    const r = await rect(name);
    if (!check(r !== null, `${name} is on the page`, r)) return false;
    const p = { x: r.x + r.w / 2, y: r.y + r.h / 2 };
    await touch('touchStart', [p]);
    await sleep(80);
    await touch('touchEnd', []);
    return true;
  }
  const shot = (name) => page.screenshot({ path: path.join(outDir, name) });

  // No ads, so the run is the same every time (the stand-in's ads are the desktop's); a seed
  // through the address as a player's link could give one.
  // A slow line for the first load, to see the loading bar fill.
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions',
                 { offline: false, latency: 20, downloadThroughput: 3 << 20, uploadThroughput: 1 << 20 });
  await page.goto(url + '?ads=none&seed=7', { waitUntil: 'domcontentloaded' });
  const filling = await page.waitForFunction(() => {
    const w = parseFloat(document.getElementById('fill').style.width || '0');
    return w > 10 && w < 90 ? w : false;
  }, { polling: 50, timeout: 60000 }).then((h) => h.jsonValue(), () => null);
  check(filling !== null, 'the loading bar fills while the content comes', filling);
  await shot('loading.png');
  await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  await waitFor('the home page shows', (s) => s.home, 90000);
  // The loading bar is gone once the game runs.
  check(await page.evaluate(() => getComputedStyle(document.getElementById('loading')).display === 'none'),
        'the loading bar is gone');
  await sleep(1500);
  const before = await page.evaluate(() => window.__draws);
  await sleep(2000);
  const still = (await page.evaluate(() => window.__draws)) - before;
  check(still === 0, 'a still home page draws nothing in 2 s', still);
  await shot('home.png');
  // A phone's browser starts sound suspended; this Chromium under automation does not, so the
  // context is suspended here to see the first touch resume it.
  await page.evaluate(() => Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.suspend());
  check(await page.evaluate(() => Module.trickbox.audio()) === 'suspended', 'audio is suspended before a touch',
        await page.evaluate(() => Module.trickbox.audio()));

  await tap('LevelButton1');
  await waitFor('level 1 is playing', (s) => s.level === 1 && !s.home, 10000);
  check(await page.evaluate(() => Module.trickbox.audio()) === 'running', 'audio runs after the first touch',
        await page.evaluate(() => Module.trickbox.audio()));
  await sleep(800);
  await shot('level1.png');

  // The solution: rub the whole beard away in one stroke, row by row, as a finger does.
  const beard = await rect('Beard');
  if (check(beard !== null && beard.w > 20 && beard.h > 20, 'the beard is on the page', beard)) {
    const gap = 6;  // CSS pixels between rows and between moves
    let p = { x: beard.x + 2, y: beard.y + 2 };
    await touch('touchStart', [p]);
    let leftToRight = true;
    for (let y = beard.y + 2; y <= beard.y + beard.h - 2; y += gap) {
      const xs = [];
      for (let x = beard.x + 2; x <= beard.x + beard.w - 2; x += gap) xs.push(x);
      if (!leftToRight) xs.reverse();
      for (const x of xs) {
        p = { x, y };
        await touch('touchMove', [p]);
        await sleep(4);
      }
      leftToRight = !leftToRight;
    }
    await touch('touchEnd', []);
  }
  await waitFor('level 1 is won (the level-complete dialog has it)', (s) => s.won >= 1 && s.winTicks >= 1, 10000);
  const won = await state();
  check(won.failTicks === 0, 'no wrong-answer sign on the way', won.failTicks);
  await sleep(1000);
  await shot('won.png');

  // On to level 2 by the dialog's button: that stores the progress.
  const saves = await page.evaluate(() => Module.trickboxSaved || 0);
  await tap('goNextLvlBtn');
  await waitFor('level 2 is playing and the progress is stored', (s) => s.level === 2 && s.levelReached === 1, 10000);
  await page.waitForFunction((n) => (Module.trickboxSaved || 0) > n, { timeout: 10000 }, saves)
    .then(() => check(true, 'the data folder was saved'), () => check(false, 'the data folder was saved'));

  // The phone's keyboard: a tap on the typing level's field gives the page's text box the
  // focus (which raises the keyboard on a phone); keys typed there reach the field once each,
  // and a backspace takes one back.
  check(await page.evaluate(() => Module.trickbox.chooseLevel('HardLevel59')), 'the typing level is chosen');
  await waitFor('the typing level is playing', (s) => s.level > 2 && !s.home, 10000);
  await sleep(500);
  await tap('inputField');
  await waitFor('a tap on its field focuses it', (s) => s.typed === '', 3000);
  check(await page.evaluate(() => document.activeElement && document.activeElement.id === 'keys'),
        "the page's text box has the focus");
  await page.keyboard.type('12');
  await waitFor('typed keys reach the field once each', (s) => s.typed === '12', 3000);
  await page.keyboard.press('Backspace');
  await waitFor('a backspace takes one back', (s) => s.typed === '1', 3000);
  await sleep(300);
  await shot('typing.png');

  await page.reload();
  await waitFor('after a reload the home page shows', (s) => s.home, 90000);
  const after = await state();
  check(after.levelReached === 1, 'the reload kept the progress', after.levelReached);
  await sleep(1500);
  await shot('reload.png');

  // One tap is one toggle (a touch the page also turned into a mouse click would toggle twice),
  // and the setting outlives a reload.
  const muted = after.muted;
  await tap('openSettingPanelButton');
  await sleep(1000);
  const saved = await page.evaluate(() => Module.trickboxSaved || 0);
  await tap('soundButton');
  await waitFor('one tap on the sound toggle flips it once', (s) => s.muted === 1 - muted, 5000);
  await sleep(500);
  check((await state()).muted === 1 - muted, 'the sound toggle stays flipped', (await state()).muted);
  await shot('settings.png');
  await page.waitForFunction((n) => (Module.trickboxSaved || 0) > n, { timeout: 10000 }, saved).catch(() => {});
  await page.reload();
  await waitFor('after another reload the sound setting is kept', (s) => s.home && s.muted === 1 - muted, 90000);

  // Two fingers at once reach the game as two touches, and both leave.
  const title = { x: 195, y: 250 };
  await touch('touchStart', [title, { x: title.x + 80, y: title.y + 20 }]);
  await waitFor('two fingers down are two touches', (s) => s.touches === 2, 3000);
  await touch('touchMove', [{ x: title.x - 10, y: title.y }, { x: title.x + 100, y: title.y + 20 }]);
  await touch('touchEnd', []);
  await waitFor('and none once they lift', (s) => s.touches === 0 && s.home, 3000);
  check(errors.length === 0, 'no script errors', errors);
  code = failures ? 1 : 0;
} catch (e) {
  console.error('FAIL', e.stack || e);
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
console.log(code ? `web test: ${failures || 1} failure(s); screenshots in ${outDir}` : `web test: passed; screenshots in ${outDir}`);
process.exit(code);
