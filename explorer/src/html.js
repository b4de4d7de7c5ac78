// Text made safe to stand in HTML, in an element or a quoted attribute.
const entities = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };

export const escapeHtml = text => String(text).replace(/[&<>"]/g, c => entities[c]);
