// The logo ships in the page's asset folder next to the script.
export const LOGO_SRC = '/a/logo.png';
