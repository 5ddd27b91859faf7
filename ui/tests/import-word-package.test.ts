// Reading and cleaning a Word package before docx-preview sees it: the ZIP
// read within its budget whatever its headers claim, entity declarations
// refused, and alt chunks, outside addresses and script addresses gone,
// while everything a real document needs stays.
import { describe, expect, test } from 'vitest';
import { deflateRawSync } from 'node:zlib';
import { unzipSync } from 'fflate';
import { makeDocx, makeWordPackage, wordDocumentXml } from '../e2e/fixtures/make-docx';
import {
  makeAltChunkDocx, makeEntityBombDocx, makeLinkedDocx, makeZipBombDocx,
} from '../e2e/fixtures/make-hostile-docx';
import { makeStoredZip, makeZip } from '../e2e/fixtures/make-zip';
import { IMPORT_OVER_BUDGET_MESSAGE } from '../src/import/import-budget';
import { cleanWordPackage, cleanXmlPart } from '../src/import/word/clean-package';
import { readPackage } from '../src/import/word/read-package';

const OUTSIDE = 'http://127.0.0.1:9/outside';
const SMALL = { parts: 20, partBytes: 1 << 20, totalBytes: 4 << 20 };
const LARGE = { parts: 20, partBytes: 64 << 20, totalBytes: 128 << 20 };
const text = (bytes: Uint8Array) => new TextDecoder().decode(bytes);

describe('reading a package', () => {
  test('gives every part of a real Word file, byte for byte as inflated', async () => {
    const parts = readPackage(await makeDocx(2));
    expect([...parts.keys()]).toEqual(expect.arrayContaining(['[Content_Types].xml', '_rels/.rels', 'word/document.xml']));
    expect(text(parts.get('word/document.xml')!)).toContain('page 2 of 2');
  });

  test.each([
    ['a part that inflates past what its header claims, though within the limits', () => makeZipBombDocx(16, 4096), LARGE],
    ['a part that inflates past the part limit, its header telling no lie about it', () => makeZipBombDocx(64, 64 << 20), SMALL],
    ['parts that together pass the total', () => makeStoredZip(Object.fromEntries(Array.from({ length: 6 }, (_, i) => [`p${i}`, 'x'.repeat(900_000)]))), SMALL],
    ['more parts than a package may have', () => makeStoredZip(Object.fromEntries(Array.from({ length: 21 }, (_, i) => [`p${i}`, 'x']))), SMALL],
    ['a gigabyte bomb under the real limits', () => makeZipBombDocx(1024), undefined],
    ['no ZIP at all', () => Uint8Array.from({ length: 4096 }, (_, i) => (i * 7919) % 251), undefined],
    ['an empty file', () => new Uint8Array(), undefined],
    ['a ZIP cut short', () => makeDocxBytesCut(), undefined],
    ['a compression no Word file uses', () => makeZip([{ name: 'word/document.xml', data: new Uint8Array(10), method: 12 as 8 }]), undefined],
  ])('%s fails with the budget message', (_name, make, limits) => {
    expect(() => readPackage(make(), limits)).toThrow(IMPORT_OVER_BUDGET_MESSAGE);
  });

  test('a deflated part within its claims and the limits reads whole', () => {
    const content = new TextEncoder().encode('<w:document/>'.repeat(1000));
    const zip = makeZip([{ name: 'word/document.xml', data: deflateRawSync(content), method: 8, declaredSize: content.length }]);
    expect(readPackage(zip, SMALL).get('word/document.xml')).toEqual(content);
  });
});

function makeDocxBytesCut(): Uint8Array {
  const whole = makeWordPackage(wordDocumentXml('<w:p><w:r><w:t>cut</w:t></w:r></w:p>'));
  return whole.subarray(0, 120);
}

describe('cleaning one XML part', () => {
  test('a part that declares entities is refused', () => {
    const documentXml = text(unzipSync(makeEntityBombDocx(3))['word/document.xml']);
    expect(() => cleanXmlPart('word/document.xml', documentXml)).toThrow(IMPORT_OVER_BUDGET_MESSAGE);
  });

  test.each([
    ['a plain document type declaration', '<!DOCTYPE w:document SYSTEM "http://x/y.dtd"><w:p/>', '<w:p/>'],
    ['an alt chunk, empty or with content', '<w:body><w:altChunk r:id="r1"/><w:p/><x:altChunk r:id="r2"><x:altChunkPr/></x:altChunk></w:body>', '<w:body><w:p/></w:body>'],
    ['a colour that closes the rule and adds url()', '<w:color w:val="000;} a { background: url(http://x/y) }"/>', '<w:color/>'],
    ['url() spelled with a CSS escape', '<w:shd w:fill="0;}a{background:u\\72l(http://x/y)}"/>', '<w:shd/>'],
    ['url() spelled with character references', '<w:shd w:fill="0;}a{background:&#117;rl(http://x/y)}"/>', '<w:shd/>'],
    ['image-set() with an address as a string', '<w:rFonts w:ascii="a;background:image-set(&quot;http://x/y&quot; 1x)"/>', '<w:rFonts/>'],
    ['a field that runs script, its scheme split by a tab', '<w:fldSimple w:instr="HYPERLINK java&#9;script:alert(1)"/>', '<w:fldSimple/>'],
    ['a file address', '<v:imagedata o:href="file:///etc/passwd"/>', '<v:imagedata/>'],
  ])('drops %s', (_name, xml, cleaned) => {
    expect(cleanXmlPart('word/document.xml', xml)).toBe(cleaned);
  });

  test.each([
    ['a colour', '<w:color w:val="FF0000"/>'],
    ['a font key in braces', '<w:embedRegular r:id="rId1" w:fontKey="{4CF34A12-1B2C-4D5E-8F90-ABCDEF012345}"/>'],
    ['numbering text with brackets', '<w:lvlText w:val="(%1)"/>'],
    ['a shape style with semicolons', '<v:rect style="position:absolute;width:100pt;height:50pt" fillcolor="#4f81bd"/>'],
    ['a web address in text', '<w:t>see http://example.com/a(b)</w:t>'],
    ['a quoted url() in text', '<w:t>style="background:url(x.png)"</w:t>'],
  ])('keeps %s', (_name, xml) => {
    expect(cleanXmlPart('word/document.xml', xml)).toBe(xml);
  });

  test('relationships keep internal parts and web and mail links only', () => {
    const type = (name: string) => `http://schemas.openxmlformats.org/officeDocument/2006/relationships/${name}`;
    const rel = (id: string, kind: string, target: string, external = false) =>
      `<Relationship Id="${id}" Type="${type(kind)}" Target="${target}"${external ? ' TargetMode="External"' : ''}/>`;
    const xml =
      '<Relationships>' +
      rel('a', 'image', 'media/image1.png') +
      rel('b', 'hyperlink', 'https://example.com/', true) +
      rel('c', 'hyperlink', 'mailto:teacher@example.com', true) +
      rel('d', 'hyperlink', 'javascript:alert(1)', true) +
      rel('e', 'hyperlink', 'file:///C:/Windows/', true) +
      rel('f', 'image', 'http://example.com/pixel.png', true) +
      rel('g', 'aFChunk', 'afchunk.htm') +
      '</Relationships>';
    expect(cleanXmlPart('word/_rels/document.xml.rels', xml)).toBe(
      '<Relationships>' + rel('a', 'image', 'media/image1.png') + rel('b', 'hyperlink', 'https://example.com/', true) +
        rel('c', 'hyperlink', 'mailto:teacher@example.com', true) + '</Relationships>',
    );
  });
});

describe('cleaning a whole package', () => {
  test('an attacking document keeps its parts but no alt chunk and no outside or script address in its XML', () => {
    for (const bytes of [makeAltChunkDocx(OUTSIDE), makeLinkedDocx(OUTSIDE)]) {
      const parts = unzipSync(cleanWordPackage(bytes));
      expect(parts['word/document.xml']).toBeDefined();
      for (const [name, content] of Object.entries(parts)) {
        if (!/\.(xml|rels)$/.test(name)) continue;
        expect(text(content), name).not.toMatch(/127\.0\.0\.1|javascript:|file:|altChunk|aFChunk/);
      }
      expect(text(parts['word/document.xml'])).toContain('Visible content');
    }
  });

  test('a picture that claims more pixels than a picture may have is left out', () => {
    const png = new Uint8Array(33);
    png.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]);
    new DataView(png.buffer).setUint32(16, 100_000);
    new DataView(png.buffer).setUint32(20, 100_000);
    const parts = unzipSync(cleanWordPackage(makeWordPackage(wordDocumentXml(''), { 'word/media/huge.png': png, 'word/media/small.png': png.slice(0, 8) })));
    expect(Object.keys(parts)).toContain('word/media/small.png');
    expect(Object.keys(parts)).not.toContain('word/media/huge.png');
  });
});
