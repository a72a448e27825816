import { useEffect, useRef, type CSSProperties, type MouseEvent, type ReactNode } from 'react';
import { Icon } from '../Icon';

export interface ModalProps {
  children: ReactNode;
  onClose: () => void;
  className?: string;
  style?: CSSProperties;
}

export function Modal({ children, onClose, className, style }: ModalProps) {
  // The window listener is added once per opening; it must still call the
  // close action of the latest render.
  const closeRef = useRef(onClose);
  closeRef.current = onClose;

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') closeRef.current();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  // Only a press that starts on the backdrop itself closes: a text selection
  // dragged out of the box must not.
  const onBackdropDown = (e: MouseEvent<HTMLDivElement>) => {
    if (e.target === e.currentTarget) onClose();
  };

  return (
    <div className="mbg" onMouseDown={onBackdropDown}>
      <div className={className ? `modal ${className}` : 'modal'} style={style}>
        <button type="button" className="m-x" onClick={onClose} aria-label="Fechar">
          <Icon name="close" />
        </button>
        {children}
      </div>
    </div>
  );
}
