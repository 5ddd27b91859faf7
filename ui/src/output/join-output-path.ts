// Full paths of files written into an output folder. The folder comes from
// the host as the system writes it (backslashes on Windows, slashes
// elsewhere), so the file is joined with the separator the folder already
// uses, and a folder ending in separators does not give a doubled one.

/** The path of `fileName` inside `folder`. */
export function joinOutputPath(folder: string, fileName: string): string {
  const separator = folder.includes('\\') ? '\\' : '/';
  return `${folder.replace(/[\\/]+$/, '')}${separator}${fileName}`;
}
