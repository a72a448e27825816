import { useRef } from 'react';

import { Icon } from '../Icon';

export function Toast({ text }: { text: string }) {
  // The text stays while the toast fades out, so an empty pill never shows.
  const lastText = useRef(text);
  if (text) lastText.current = text;
  return (
    <div className={text ? 'toast on' : 'toast'} role="status">
      <Icon name="check" />
      {lastText.current}
    </div>
  );
}
