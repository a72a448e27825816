import { Icon } from './Icon';
import { windowControl } from '../lib/windowControl';

export interface WindowButtonsProps {
  maximized: boolean;
  /** Flips `maximized` where no shell window reports it (preview). */
  onToggleMaximized: () => void;
}

export function WindowButtons({ maximized, onToggleMaximized }: WindowButtonsProps) {
  return (
    <div className="wbtns" role="group" aria-label="Janela">
      <button type="button" className="wb" title="Minimizar" onClick={() => windowControl('min')}>
        <Icon name="min" />
      </button>
      <button
        type="button"
        className="wb"
        title={maximized ? 'Restaurar' : 'Maximizar'}
        onClick={() => {
          windowControl('max');
          onToggleMaximized();
        }}
      >
        <Icon name={maximized ? 'restore' : 'max'} />
      </button>
      <button type="button" className="wb wb-x" title="Fechar" onClick={() => windowControl('close')}>
        <Icon name="close" />
      </button>
    </div>
  );
}
