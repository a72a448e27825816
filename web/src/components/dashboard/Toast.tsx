import { Icon } from '../Icon';

export function Toast({ text }: { text: string }) {
  return (
    <div className={text ? 'toast on' : 'toast'} role="status">
      <Icon name="check" />
      {text}
    </div>
  );
}
