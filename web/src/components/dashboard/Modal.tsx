import { useEffect, useRef, type CSSProperties, type MouseEvent, type ReactNode } from 'react';
import { Icon } from '../Icon';
import { keepTabInside } from '../../lib/dialogFocus';

export interface ModalProps {
  children: ReactNode;
  onClose: () => void;
  className?: string;
  style?: CSSProperties;
  /** Id of the element (or ids of the elements) that name the dialog. */
  labelledBy: string;
  /** Id of an element whose text describes the dialog, when it has one. */
  describedBy?: string;
}

/** Name of the box's own close button; the window's is "Fechar". */
export const CLOSE_DIALOG_LABEL = 'Fechar diálogo';

export function Modal({ children, onClose, className, style, labelledBy, describedBy }: ModalProps) {
  // The window listener is added once per opening; it must still call the
  // close action of the latest render.
  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  const boxRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const box = boxRef.current;
    // The box itself takes the focus, so a screen reader announces the
    // dialog by its name before the first control is reached.
    box?.focus({ preventScroll: true });
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') closeRef.current();
      else if (box) keepTabInside(e, box);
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
      <div
        ref={boxRef}
        className={className ? `modal ${className}` : 'modal'}
        style={style}
        role="dialog"
        aria-modal="true"
        aria-labelledby={labelledBy}
        aria-describedby={describedBy}
        tabIndex={-1}
      >
        <button type="button" className="m-x" onClick={onClose} aria-label={CLOSE_DIALOG_LABEL}>
          <Icon name="close" />
        </button>
        {children}
      </div>
    </div>
  );
}
