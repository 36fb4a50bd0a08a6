// The export's geometry done with sharp, for bench/export.sh:
//   node sharp_job.cjs SOURCE OUTPUT CROP_X CROP_Y CROP_W CROP_H PIC_W PIC_H BORDER MARGIN
// extract, resize lanczos3 (fill), extend mirror, then extend white and LZW TIFF with the
// horizontal predictor. sharp keeps only the last extend of a pipeline, so the white margin is a
// second pipeline over the first one's raw pixels, in memory.
const path = require('path');
const sharp = require(path.join(process.env.SHARP_DIR, 'node_modules', 'sharp'));
const [src, out, ...n] = process.argv.slice(2);
const [x, y, w, h, pw, ph, k, m] = n.map(Number);
(async () => {
  const pic = await sharp(src, { limitInputPixels: false })
    .extract({ left: x, top: y, width: w, height: h })
    .resize(pw, ph, { kernel: 'lanczos3', fit: 'fill' })
    .extend({ top: k, bottom: k, left: k, right: k, extendWith: 'mirror' })
    .raw()
    .toBuffer({ resolveWithObject: true });
  await sharp(pic.data, { raw: pic.info, limitInputPixels: false })
    .extend({ top: m, bottom: m, left: m, right: m, background: '#ffffff' })
    .tiff({ compression: 'lzw', predictor: 'horizontal' })
    .toFile(out);
})().catch((e) => {
  console.error(e.message);
  process.exit(1);
});
