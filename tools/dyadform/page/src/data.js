// Reads the graph the command packed into the page: typed arrays and text packs in
// base64 (see output/HtmlPage.h for the layout of each).

function bytesOf(base64) {
  const text = atob(base64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
  return bytes;
}

// A text pack: the count, the end offset of each text (little-endian 32-bit), the UTF-8 bytes.
export function texts(base64) {
  const bytes = bytesOf(base64);
  const view = new DataView(bytes.buffer);
  const count = view.getUint32(0, true);
  const start = 4 + 4 * count;
  const decoder = new TextDecoder();
  const result = new Array(count);
  let from = 0;
  for (let i = 0; i < count; ++i) {
    const to = view.getUint32(4 + 4 * i, true);
    result[i] = decoder.decode(bytes.subarray(start + from, start + to));
    from = to;
  }
  return result;
}

export function float32s(base64) {
  const bytes = bytesOf(base64);
  return new Float32Array(bytes.buffer, 0, bytes.length / 4);
}

export function uint32s(base64) {
  const bytes = bytesOf(base64);
  return new Uint32Array(bytes.buffer, 0, bytes.length / 4);
}

export function uint8s(base64) {
  return bytesOf(base64);
}

export function readGraph(element) {
  const packed = JSON.parse(element.textContent);
  return {
    projected: packed.projected,
    parts: texts(packed.parts),
    weightName: packed.weightName,
    texts: texts(packed.texts),
    part: uint8s(packed.part),
    xy: float32s(packed.xy),
    ends: uint32s(packed.ends),
    weights: float32s(packed.weights),
    fieldNames: texts(packed.fieldNames),
    fieldValues: packed.fieldValues.map(texts),
  };
}
